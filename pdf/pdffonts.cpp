/*
 * Gathers the faces the pages draw with and, when the document ends, writes each as a Type0 font
 * whose one-byte codes name glyphs of an embedded, cut-down copy of the face. FaceOf registers a
 * face with its text table, reserves the font's object number at once so content can name it by
 * ResourceName, and reads the advances that Advance returns; its byte-to-glyph table starts at -1
 * for every code. Write then, for each face, fetches or builds the subset through a small
 * process-wide cache and writes font file, descriptor, CID font with widths, encoding CMap,
 * ToUnicode CMap and the Type0 font, and last the shared resource dictionary.
 */
#include "pdf/pdffonts.h"

#include "codepages/supplement.h"
#include "pdf/fonts/ftfonts.h"
#include "pdf/fonts/harfbuzzlibrary.h"
#include "pdf/fonts/sfnt.h"
#include "pdf/pdfdocument.h"

#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>

namespace {

// The tables a PDF renderer draws an embedded face with; layout tables,
// names and the character map are not needed with our own encoding.
constexpr const char *kTrueTypeTables[] = {"glyf", "head", "hhea", "hmtx", "loca", "maxp", "post"};
// For CFF faces the CFF table takes the place of glyf and loca.
constexpr const char *kCffTables[] = {"CFF ", "head", "hhea", "hmtx", "maxp", "post"};

// A font file put together again from the tables of the face.
QByteArray FontFile(const SfntFile &face, bool cff)
{
    std::vector<std::pair<QByteArray, QByteArray>> tables;
    for (const char *tag : cff ? std::span<const char *const>(kCffTables)
                               : std::span<const char *const>(kTrueTypeTables)) {
        const QByteArray data = face.Table(tag);
        // Tables the face lacks are left out rather than written empty.
        if (!data.isEmpty())
            tables.emplace_back(QByteArray(tag), data);
    }
    return AssembleSfnt(std::move(tables), cff);
}

// A CFF face cut down by HarfBuzz's subsetter, which keeps only the tables a
// renderer needs. False where the subsetter is missing or fails.
bool SubsetCff(const SfntFile &file, int index, const std::vector<quint32> &glyphs,
               FontSubset *subset)
{
    const HarfBuzzLibrary *hb = HarfBuzz();
    if (!hb)
        return false;
    const QByteArray whole = file.Whole();
    // The blob reads whole's bytes in place, so whole must outlive face, which it does as face is
    // destroyed before returning.
    hb_blob_t *blob = hb->blobCreate(whole.constData(), unsigned(whole.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t *face = hb->faceCreate(blob, unsigned(index));
    hb->blobDestroy(blob);
    hb_subset_input_t *input = hb->inputCreate();
    if (!input) {
        hb->faceDestroy(face);
        return false;
    }
    hb->inputSetFlags(input, HB_SUBSET_FLAGS_NO_HINTING);
    // Every table of the file goes into the drop set and the kept ones are taken out again, so
    // only kCffTables' tables survive.
    hb_set_t *drop = hb->inputSet(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    hb->setClear(drop);
    for (const std::string &tag : file.Tags())
        hb->setAdd(drop, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
    for (const char *tag : kCffTables)
        hb->setDel(drop, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
    hb_set_t *set = hb->inputGlyphSet(input);
    hb->setAdd(set, 0);
    for (quint32 g : glyphs)
        hb->setAdd(set, g);
    bool done = false;
    if (hb_subset_plan_t *plan = hb->planCreate(face, input)) {
        if (hb_face_t *result = hb->planExecute(plan)) {
            hb_blob_t *out = hb->faceReferenceBlob(result);
            unsigned length = 0;
            const char *data = hb->blobGetData(out, &length);
            if (data && length > 0) {
                subset->file = QByteArray(data, qsizetype(length));
                const hb_map_t *map = hb->planGlyphMapping(plan);
                subset->newGlyph.clear();
                // Each old glyph is paired with its number from the plan's glyph mapping.
                for (quint32 g : glyphs)
                    subset->newGlyph.emplace_back(g, hb->mapGet(map, g));
                done = true;
            }
            hb->blobDestroy(out);
            hb->faceDestroy(result);
        }
        hb->planDestroy(plan);
    }
    hb->inputDestroy(input);
    hb->faceDestroy(face);
    return done;
}

// The face cut down to glyph 0 and the glyphs given. Where that fails, the
// whole face is embedded and glyphs keep their numbers.
FontSubset MakeSubset(const SfntFile &file, int index, bool cff, const std::vector<quint32> &glyphs)
{
    FontSubset subset;
    const bool cut =
        cff ? SubsetCff(file, index, glyphs, &subset)
            : SubsetTrueType({file.Table("head"), file.Table("hhea"), file.Table("hmtx"),
                              file.Table("loca"), file.Table("glyf"), file.Table("maxp"),
                              file.Table("post")},
                             glyphs, &subset);
    if (!cut) {
        subset.file = FontFile(file, cff);
        subset.newGlyph.clear();
    }
    return subset;
}

// A face as embedded: whether its outlines are CFF, and the subset.
struct EmbeddedFace {
    bool cff = false;
    FontSubset subset;
};

// The faces embedded lately in this process. A backlog of printouts embeds
// the same glyphs of the same face in every job, and reading the font file
// and cutting it down costs more than the page itself.
std::shared_ptr<const EmbeddedFace> Embedded(const FontFace &face,
                                             const std::vector<quint32> &glyphs)
{
    struct Entry {
        std::string file;
        int index;
        std::vector<quint32> glyphs;
        std::shared_ptr<const EmbeddedFace> embedded;
    };
    // At most sixteen entries; when full, the oldest is dropped before the new one is added.
    static constexpr std::size_t kLimit = 16;
    static std::mutex mutex;
    static std::vector<Entry> entries;

    const std::lock_guard lock(mutex);
    for (const Entry &e : entries) {
        // A hit needs the same file, face index and the same glyph list in the same order.
        if (e.index == face.Index() && e.glyphs == glyphs && e.file == face.File())
            return e.embedded;
    }
    const SfntFile fontFile(face.File(), face.Index());
    auto embedded = std::make_shared<EmbeddedFace>();
    // Outlines count as CFF only with no glyf table and a CFF table present; anything else takes
    // the TrueType path.
    embedded->cff = fontFile.Table("glyf").isEmpty() && !fontFile.Table("CFF ").isEmpty();
    embedded->subset = MakeSubset(fontFile, face.Index(), embedded->cff, glyphs);
    if (entries.size() >= kLimit)
        entries.erase(entries.begin());
    entries.push_back({face.File(), face.Index(), glyphs, embedded});
    return embedded;
}

// A PostScript name from the family and style: letters and digits only.
QByteArray BaseName(const FontFace &face, int index)
{
    // Six capitals mark an embedded subset.
    QByteArray tag(6, 'A');
    // The tag spells index in base 26, last letter least significant: 0 gives AAAAAA, 27 gives
    // AAAABB.
    for (int i = 5, n = index; i >= 0; --i, n /= 26)
        tag[i] = char('A' + n % 26);
    QByteArray name;
    const std::string full = face.Family() + '-' + face.Style();
    // Only ASCII letters, digits and hyphens are kept, so family Sans Serif with style Bold Italic
    // gives SansSerif-BoldItalic.
    for (char c : full) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || c == '-')
            name += c;
    }
    if (name.isEmpty() || name == "-")
        name = "Font";
    return tag + '+' + name;
}

QByteArray Hex2(unsigned v)
{
    char b[8];
    std::snprintf(b, sizeof b, "<%02X>", v & 0xFF);
    return b;
}

QByteArray Hex4(unsigned v)
{
    char b[8];
    std::snprintf(b, sizeof b, "<%04X>", v & 0xFFFF);
    return b;
}

QByteArray CMapHead(const QByteArray &name, const char *registry, const char *ordering)
{
    QByteArray out = "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo<</Registry(";
    out += registry;
    out += ")/Ordering(";
    out += ordering;
    out += ")/Supplement 0>>def\n/CMapName/" + name + " def\n/CMapType ";
    // ToUnicode CMaps are type 2 and the encoding CMap type 1; both take the one-byte code space
    // 00 to FF that the text uses.
    out += ordering == std::string_view("UCS") ? "2" : "1";
    out += " def\n1 begincodespacerange\n<00><FF>\nendcodespacerange\n";
    return out;
}

const QByteArray kCMapTail = "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";

} // namespace

PdfFontSet::PdfFontSet() = default;
PdfFontSet::~PdfFontSet() = default;

QByteArray PdfFontSet::ResourceName(int face) { return "/F" + QByteArray::number(face); }

int PdfFontSet::FaceOf(const std::shared_ptr<const FontFace> &fontFace, TextTable table,
                       PdfDocument &document)
{
    // A linear search on face pointer and table: the same face under two text tables becomes two
    // fonts, since the same byte names different characters.
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        if (faces_[i].face == fontFace && faces_[i].table == table)
            return int(i);
    }
    Face face;
    face.face = fontFace;
    face.table = table;
    // The number is reserved now so pages can name the font; the object itself is written only in
    // Write.
    face.object = document.Reserve();
    face.glyph.fill(-1);
    const QByteArray head = fontFace->Table("head");
    const QByteArray hhea = fontFace->Table("hhea");
    const QByteArray hmtx = fontFace->Table("hmtx");
    // unitsPerEm comes from head at offset 18, kept at 16 or more so a damaged table cannot make
    // widths divide by zero.
    face.unitsPerEm = std::max<int>(16, TableU16(head, 18));
    // hhea offset 34 holds the count of long metrics; each hmtx record is four bytes, advance
    // first, and the loop stops where hmtx runs out.
    const int metrics = TableU16(hhea, 34);
    for (int i = 0; i < metrics && (i * 4 + 2) <= hmtx.size(); ++i)
        face.advances.push_back(TableU16(hmtx, i * 4));
    faces_.push_back(std::move(face));
    return int(faces_.size()) - 1;
}

double PdfFontSet::Advance(int face, quint32 glyph) const
{
    const Face &f = faces_[std::size_t(face)];
    if (f.advances.empty())
        return 0;
    // Glyphs past the long metrics share the last advance; 1229 units in a 2048-unit em give
    // 600.0977, written 600.098.
    const quint16 units = glyph < f.advances.size() ? f.advances[glyph] : f.advances.back();
    // Rounded as written into the widths, so the reader's pen ends where ours does.
    return std::round(units * 1000.0 / f.unitsPerEm * 1000.0) / 1000.0;
}

bool PdfFontSet::Write(PdfDocument &document, int resources)
{
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        if (!WriteFace(document, int(i), faces_[i]))
            return false;
    }
    QByteArray dict = "<</Font<<";
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        dict += ResourceName(int(i)) + ' ';
        AppendNumber(dict, faces_[i].object);
        dict += " 0 R";
    }
    // Coloured dots multiply with what lies below them, as inks of a colour
    // printer do: cyan over yellow gives green, not cyan.
    dict += ">>/ExtGState<<" + QByteArray(kInkBlend) + "<</BM/Multiply>>>>>>\nendobj\n";
    return document.BeginObject(resources) && document.Write(dict);
}

bool PdfFontSet::WriteFace(PdfDocument &document, int index, Face &face)
{
    std::vector<quint32> glyphs;
    // Codes are scanned in order and repeated glyphs dropped, so the same table always yields the
    // same list and cache key.
    for (qint32 g : face.glyph) {
        if (g >= 0 && std::find(glyphs.begin(), glyphs.end(), quint32(g)) == glyphs.end())
            glyphs.push_back(quint32(g));
    }
    const std::shared_ptr<const EmbeddedFace> embedded = Embedded(*face.face, glyphs);
    const bool cff = embedded->cff;
    const FontSubset &subset = embedded->subset;
    const QByteArray baseName = BaseName(*face.face, index);
    const QByteArray cmapName = "Velotyp-F" + QByteArray::number(index);

    // The font file is reserved only when there is something to embed; 0 then means none, since
    // object 0 is never handed out.
    const int file = subset.file.isEmpty() ? 0 : document.Reserve();
    const int descriptor = document.Reserve();
    const int cidFont = document.Reserve();
    const int encoding = document.Reserve();
    const int toUnicode = document.Reserve();

    if (file) {
        QByteArray dict;
        if (cff) {
            dict = "/Subtype/OpenType";
        } else {
            dict = "/Length1 ";
            AppendNumber(dict, int(subset.file.size()));
        }
        if (!document.WriteStream(file, dict, subset.file))
            return false;
    }

    const QByteArray head = face.face->Table("head");
    const QByteArray hhea = face.face->Table("hhea");
    const QByteArray post = face.face->Table("post");
    const double scale = 1000.0 / face.unitsPerEm;
    QByteArray desc = "<</Type/FontDescriptor/FontName/" + baseName + "/Flags ";
    // isFixedPitch is post's 32-bit field at offset 12; either nonzero half sets fixed pitch.
    const bool fixed = post.size() >= 16 && (TableU16(post, 12) | TableU16(post, 14)) != 0;
    const bool italic = face.face->Italic();
    // Flag 4 marks the font symbolic, its codes following no standard encoding; 1 is fixed pitch
    // and 64 italic.
    AppendNumber(desc, 4 | (fixed ? 1 : 0) | (italic ? 64 : 0));
    desc += "/FontBBox[";
    // head's xMin, yMin, xMax and yMax, scaled from font units to PDF's thousandth of an em.
    for (int at : {36, 38, 40, 42}) {
        AppendNumber(desc, TableS16(head, at) * scale);
        desc += at == 42 ? "]" : " ";
    }
    desc += "/ItalicAngle ";
    // italicAngle is 16.16 fixed at post offset 4, so -12.5 degrees is stored as 0xFFF38000.
    AppendNumber(desc, post.size() >= 8
                           ? qint32((TableU16(post, 4) << 16) | TableU16(post, 6)) / 65536.0
                           : 0.0);
    desc += "/Ascent ";
    AppendNumber(desc, TableS16(hhea, 4) * scale);
    desc += "/Descent ";
    AppendNumber(desc, TableS16(hhea, 6) * scale);
    desc += "/CapHeight ";
    AppendNumber(desc, TableS16(hhea, 4) * scale);
    desc += "/StemV ";
    AppendNumber(desc, face.face->WeightClass() >= 600 ? 120 : 80);
    if (file) {
        // CFF data go in FontFile3 tagged OpenType; TrueType in FontFile2 with its uncompressed
        // length in Length1.
        desc += cff ? "/FontFile3 " : "/FontFile2 ";
        AppendNumber(desc, file);
        desc += " 0 R";
    }
    desc += ">>\nendobj\n";
    if (!document.BeginObject(descriptor) || !document.Write(desc))
        return false;

    // Widths by new glyph number, which is the character identifier.
    std::vector<std::pair<quint32, quint32>> cids; // new, old
    cids.reserve(glyphs.size());
    for (quint32 g : glyphs)
        cids.emplace_back(subset.Map(g), g);
    // Sorted by new number so the W array lists CIDs in ascending order, each with a one-width
    // array such as 3[600.098].
    std::sort(cids.begin(), cids.end());
    QByteArray cid = "<</Type/Font/Subtype/";
    cid += cff ? "CIDFontType0" : "CIDFontType2";
    cid += "/BaseFont/" + baseName
           + "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor ";
    AppendNumber(cid, descriptor);
    cid += " 0 R";
    // For TrueType, an identity map makes each CID the glyph index in the embedded file.
    if (!cff)
        cid += "/CIDToGIDMap/Identity";
    cid += "/W[";
    for (const auto &[to, from] : cids) {
        AppendNumber(cid, int(to));
        cid += '[';
        AppendNumber(cid, Advance(index, from));
        cid += ']';
    }
    cid += "]>>\nendobj\n";
    if (!document.BeginObject(cidFont) || !document.Write(cid))
        return false;

    // The encoding: each byte drawn names its glyph.
    QByteArray cmap = CMapHead(cmapName, "Adobe", "Identity");
    QByteArray unicode = CMapHead("Velotyp-U" + QByteArray::number(index), "Adobe", "UCS");
    std::vector<int> codes;
    for (int code = 0; code < 256; ++code) {
        if (face.glyph[std::size_t(code)] >= 0)
            codes.push_back(code);
    }
    // Entries go out in blocks of at most 100, the most a begincidchar or beginbfchar block may
    // hold.
    for (std::size_t start = 0; start < codes.size(); start += 100) {
        const std::size_t end = std::min(codes.size(), start + 100);
        const QByteArray count = QByteArray::number(qsizetype(end - start));
        cmap += count + " begincidchar\n";
        unicode += count + " beginbfchar\n";
        for (std::size_t i = start; i < end; ++i) {
            const auto code = std::size_t(codes[i]);
            cmap += Hex2(unsigned(code));
            // Each used byte maps to its glyph's number in the subset, the same CID the W array
            // uses.
            AppendNumber(cmap, int(subset.Map(quint32(face.glyph[code]))));
            cmap += '\n';
            // ToUnicode maps the same byte through the face's text table, so copied text reads as
            // the characters printed.
            unicode += Hex2(unsigned(code)) + Hex4(TextToUnicode(face.table, uchar(code))) + '\n';
        }
        cmap += "endcidchar\n";
        unicode += "endbfchar\n";
    }
    cmap += kCMapTail;
    unicode += kCMapTail;
    if (!document.WriteStream(encoding,
                              "/Type/CMap/CMapName/" + cmapName
                                  + "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
                                    "/Supplement 0>>",
                              cmap)
        || !document.WriteStream(toUnicode, {}, unicode))
        return false;

    // The Type0 font ties encoding, CID font and ToUnicode together under the number reserved in
    // FaceOf, which ResourceName points at.
    QByteArray font = "<</Type/Font/Subtype/Type0/BaseFont/" + baseName + "/Encoding ";
    AppendNumber(font, encoding);
    font += " 0 R/DescendantFonts[";
    AppendNumber(font, cidFont);
    font += " 0 R]/ToUnicode ";
    AppendNumber(font, toUnicode);
    font += " 0 R>>\nendobj\n";
    return document.BeginObject(face.object) && document.Write(font);
}
