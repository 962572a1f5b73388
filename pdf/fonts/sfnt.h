#pragma once

// Font files in the sfnt form (TrueType and OpenType) as the PDF writer embeds
// them: the file mapped into memory with its tables read in place, a file put
// together from tables, and a TrueType face cut down to the glyphs a document
// draws. Cutting down a TrueType face needs no library: loading one for it
// would cost a short job more time than the cutting.

#include "platform/mappedfile.h"

#include <QByteArray>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// A big-endian field of a font table at byte at; 0 where the table ends before.
quint16 TableU16(const QByteArray &table, qsizetype at);
qint16 TableS16(const QByteArray &table, qsizetype at);

// A face of a font file, mapped read-only for as long as this lives.
class SfntFile {
public:
    // index: the face within a collection (0 for a single font).
    SfntFile(const std::string &path, int index);
    ~SfntFile();
    SfntFile(const SfntFile &) = delete;
    SfntFile &operator=(const SfntFile &) = delete;

    bool IsValid() const { return !tables_.empty(); }
    // The table tagged so (four characters), its bytes in the mapping; empty
    // where the face has none.
    QByteArray Table(const char *tag) const;
    // The tags of all the face's tables.
    std::vector<std::string> Tags() const;
    // The whole file, in the mapping.
    QByteArray Whole() const;

private:
    struct Entry {
        std::string tag;
        std::size_t offset;
        std::size_t length;
    };
    MappedFile file_;
    const unsigned char *data_ = nullptr;
    std::size_t size_ = 0;
    std::vector<Entry> tables_;
};

// A font file of the tables (tag, bytes): TrueType outlines, or CFF ones when
// cff. Empty without tables.
QByteArray AssembleSfnt(std::vector<std::pair<QByteArray, QByteArray>> tables, bool cff);

// A face cut down to glyph 0 and the glyphs given, and where each old glyph
// went.
struct FontSubset {
    QByteArray file;
    std::vector<std::pair<quint32, quint32>> newGlyph; // old, new

    // The new number of old; old itself where it was not asked for.
    quint32 Map(quint32 old) const;
};

// The tables of a TrueType face that a subset keeps.
struct TrueTypeTables {
    QByteArray head, hhea, hmtx, loca, glyf, maxp, post;
};

// Cuts a TrueType face down to glyph 0, the glyphs given and the glyphs
// composite ones are made of, numbered anew in their old order. The outlines
// lose their hinting instructions: a PDF is drawn at every size, and
// instructions for screen pixels only make one renderer differ from the rest.
// Keeps head, hhea, hmtx, loca, glyf, maxp and post (without glyph names).
// False where the face's tables do not hold together.
bool SubsetTrueType(const TrueTypeTables &tables, const std::vector<quint32> &glyphs,
                    FontSubset *subset);
