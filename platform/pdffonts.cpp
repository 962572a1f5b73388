/*
 * Turns the faces drawn on the sheets into embedded PDF fonts. FaceOf registers each face once,
 * reserving its font object and reading its em size and advance widths, and Advance gives a
 * glyph's width in thousandths of an em as the widths array states it. Each face keeps a
 * byte-to-glyph table, filled with -1 at registration, and Write reads it: it subsets the listed
 * glyphs with HarfBuzz, or rebuilds the whole face file, then writes the file, descriptor, CID
 * font, byte encoding, ToUnicode map and Type0 font, and lastly the resource dictionary. Glyphs
 * entered after Write are in none of these.
 */
#include "platform/pdffonts.h"

#include "platform/cp852.h"
#include "platform/ftfonts.h"
#include "platform/pdfdocument.h"

#include <QtEndian>

#include <hb-subset.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>

namespace {

// Big-endian read at a byte offset; 0 when the table is too short, so a missing table reads as all
// zeros.
quint16 U16(const QByteArray &table, qsizetype at)
{
    if (at + 2 > table.size())
        return 0;
    return quint16((quint8(table[at]) << 8) | quint8(table[at + 1]));
}

// The same bits taken as signed, e.g. 0xFFF6 gives -10.
qint16 S16(const QByteArray &table, qsizetype at) { return qint16(U16(table, at)); }

// Only the low 16 bits are written, high byte first.
void PutU16(QByteArray &out, quint32 v)
{
    out += char((v >> 8) & 0xFF);
    out += char(v & 0xFF);
}

void PutU32(QByteArray &out, quint32 v)
{
    PutU16(out, v >> 16);
    PutU16(out, v & 0xFFFF);
}

// The tables a PDF renderer draws an embedded face with; layout tables,
// names and the character map are not needed with our own encoding.
constexpr const char *kTrueTypeTables[] = {"glyf", "head", "hhea", "hmtx", "loca", "maxp", "post"};
// CFF outlines need no "loca"; the tag "CFF " keeps its trailing space to be four bytes.
constexpr const char *kCffTables[] = {"CFF ", "head", "hhea", "hmtx", "maxp", "post"};

// The face's file as HarfBuzz maps it into memory, so that its tables are
// read in place: the outlines are most of a face's bytes, and a 1-page job's
// time is mostly spent before and after its page.
class MappedFace {
public:
    // If the file cannot be mapped, hb_ stays null and Table falls back to the face's own tables;
    // the HarfBuzz face holds its own reference to the blob, so ours is released at once.
    explicit MappedFace(const FontFace &face) : face_(face)
    {
        if (hb_blob_t *blob = hb_blob_create_from_file_or_fail(face.File().c_str())) {
            hb_ = hb_face_create(blob, unsigned(face.Index()));
            hb_blob_destroy(blob);
        }
    }
    ~MappedFace()
    {
        if (hb_)
            hb_face_destroy(hb_);
    }
    MappedFace(const MappedFace &) = delete;
    MappedFace &operator=(const MappedFace &) = delete;

    // The table tagged so, valid while this lives; empty where there is none.
    QByteArray Table(const char *tag) const
    {
        if (!hb_)
            return face_.Table(tag);
        // The tag must have at least four characters; a table the face lacks comes back as an
        // empty blob and so an empty array.
        hb_blob_t *blob = hb_face_reference_table(hb_, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
        unsigned length = 0;
        const char *data = hb_blob_get_data(blob, &length);
        // The table's bytes belong to the mapped file, which the face holds.
        QByteArray table = QByteArray::fromRawData(data, qsizetype(length));
        hb_blob_destroy(blob);
        return table;
    }

    hb_face_t *HarfBuzz() const { return hb_; }
    // Whether the outlines are CFF (else TrueType).
    bool Cff() const { return Table("glyf").isEmpty() && !Table("CFF ").isEmpty(); }

private:
    // Only a reference: the FontFace must outlive this object.
    const FontFace &face_;
    hb_face_t *hb_ = nullptr;
};

// A font file put together again from the tables of the face.
QByteArray FontFile(const MappedFace &face, bool cff)
{
    std::vector<std::pair<QByteArray, QByteArray>> tables;
    auto add = [&](const char *tag) {
        QByteArray data = face.Table(tag);
        if (!data.isEmpty())
            tables.emplace_back(QByteArray(tag), std::move(data));
    };
    if (cff) {
        for (const char *tag : kCffTables)
            add(tag);
    } else {
        for (const char *tag : kTrueTypeTables)
            add(tag);
    }
    // An empty result means no FontFile is embedded at all.
    if (tables.empty())
        return {};
    // The directory must list tags in ascending order; pairs sort by tag first.
    std::sort(tables.begin(), tables.end());

    const auto count = quint16(tables.size());
    // The largest power of two not above the count, e.g. 7 tables give 4 and log2 2, so the header
    // holds 64, 2 and 7*16-64 = 48.
    quint16 power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    // Data begins after the 12-byte header and a 16-byte record per table: 124 for 7 tables.
    quint32 offset = 12 + 16 * quint32(count);
    qsizetype total = offset;
    for (const auto &table : tables)
        total += (table.second.size() + 3) & ~qsizetype(3);
    QByteArray out;
    out.reserve(total);
    // The version tag differs for CFF and TrueType outlines.
    PutU32(out, cff ? 0x4F54544Fu : 0x00010000u);
    PutU16(out, count);
    PutU16(out, power * 16u);
    PutU16(out, log2);
    PutU16(out, count * 16u - power * 16u);
    for (const auto &[tag, data] : tables) {
        // The sum of the table's big-endian words, the last one padded with zeros.
        quint32 sum = 0;
        // For a 6-byte table, whole is 4 and last holds bytes 4 and 5 followed by two zeros.
        const qsizetype whole = data.size() & ~qsizetype(3);
        for (qsizetype i = 0; i < whole; i += 4)
            sum += qFromBigEndian<quint32>(data.constData() + i);
        quint32 last = 0;
        for (qsizetype i = whole; i < whole + 4; ++i)
            last = (last << 8) | (i < data.size() ? quint8(data[i]) : 0u);
        if (whole < data.size())
            sum += last;
        out += tag;
        PutU32(out, sum);
        PutU32(out, offset);
        PutU32(out, quint32(data.size()));
        // Each table starts on a 4-byte boundary: a 6-byte table moves the offset on by 8.
        offset += (quint32(data.size()) + 3) & ~3u;
    }
    for (const auto &[tag, data] : tables) {
        out += data;
        // Zero padding to the same 4-byte boundary the offsets assumed.
        out.append((4 - data.size() % 4) % 4, '\0');
    }
    return out;
}

// A subset font file holding glyph 0 and the glyphs given, and where each old
// glyph went. On failure the whole file is embedded and glyphs keep their
// numbers.
struct Subset {
    QByteArray file;
    std::vector<std::pair<quint32, quint32>> newGlyph; // old, new
    // A linear search; a glyph not listed, or any glyph when subsetting failed and the list is
    // empty, keeps its number.
    quint32 Map(quint32 old) const
    {
        for (const auto &[from, to] : newGlyph)
            if (from == old)
                return to;
        return old;
    }
};

Subset MakeSubset(const MappedFace &mapped, bool cff, const std::vector<quint32> &glyphs)
{
    Subset subset;
    hb_face_t *face = mapped.HarfBuzz();
    // Without a mapped HarfBuzz face there is nothing to subset, so the rebuilt whole face is
    // used.
    hb_subset_input_t *input = face ? hb_subset_input_create_or_fail() : nullptr;
    if (!input) {
        subset.file = FontFile(mapped, cff);
        return subset;
    }
    // Renderers draw a page at many sizes; instructions for screen pixels only
    // make one of them (Ghostscript) differ from the rest, and take space.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NO_HINTING);
    // Only the tables a renderer needs are kept: the face is subset in place,
    // from the mapped file, without a copy of its tables put together first.
    hb_set_t *drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    // Every tag of the face goes into the drop set, asked for in batches of 64 until a batch comes
    // back short; the needed tables are then taken out again.
    hb_set_clear(drop);
    hb_tag_t tags[64];
    for (unsigned start = 0, count = 64; count == 64; start += 64) {
        count = 64;
        hb_face_get_table_tags(face, start, &count, tags);
        for (unsigned i = 0; i < count; ++i)
            hb_set_add(drop, tags[i]);
    }
    for (const char *tag : cff ? std::span<const char *const>(kCffTables)
                               : std::span<const char *const>(kTrueTypeTables))
        hb_set_del(drop, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
    hb_set_t *set = hb_subset_input_glyph_set(input);
    // Glyph 0 is always kept, as the glyph drawn for anything missing.
    hb_set_add(set, 0);
    for (quint32 g : glyphs)
        hb_set_add(set, g);
    hb_subset_plan_t *plan = hb_subset_plan_create_or_fail(face, input);
    if (plan) {
        hb_face_t *result = hb_subset_plan_execute_or_fail(plan);
        if (result) {
            hb_blob_t *out = hb_face_reference_blob(result);
            unsigned length = 0;
            const char *data = hb_blob_get_data(out, &length);
            if (data && length > 0) {
                subset.file = QByteArray(data, qsizetype(length));
                // The old-to-new mapping is read while the plan still exists, since it belongs to
                // the plan.
                const hb_map_t *map = hb_subset_plan_old_to_new_glyph_mapping(plan);
                for (quint32 g : glyphs)
                    subset.newGlyph.emplace_back(g, hb_map_get(map, g));
            }
            hb_blob_destroy(out);
            hb_face_destroy(result);
        }
        hb_subset_plan_destroy(plan);
    }
    hb_subset_input_destroy(input);
    // On failure the whole face is embedded, and glyphs keep their numbers.
    if (subset.file.isEmpty())
        subset.file = FontFile(mapped, cff);
    return subset;
}

// A PostScript name from the family and style: letters and digits only.
QByteArray BaseName(const FontFace &face, int index)
{
    // Six capitals mark an embedded subset.
    QByteArray tag(6, 'A');
    // The index written in base 26 with letters: 0 gives AAAAAA, 27 gives AAAABB.
    for (int i = 5, n = index; i >= 0; --i, n /= 26)
        tag[i] = char('A' + n % 26);
    QByteArray name;
    const std::string full = face.Family() + '-' + face.Style();
    for (char c : full) {
        const auto u = static_cast<unsigned char>(c);
        // Spaces and other marks are dropped, e.g. "My Face-Bold Italic" gives
        // "MyFace-BoldItalic".
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || c == '-')
            name += c;
    }
    // An empty family and style leave only the hyphen.
    if (name.isEmpty() || name == "-")
        name = "Font";
    return tag + '+' + name;
}

QByteArray Hex2(unsigned v)
{
    char b[8];
    // Masked to one byte: 0x1F3 prints as <F3>.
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
    // Type 2 for the ToUnicode map (ordering UCS), 1 for the encoding.
    out += ordering == std::string_view("UCS") ? "2" : "1";
    // One-byte codes 00 to FF: each byte of a string is one character code.
    out += " def\n1 begincodespacerange\n<00><FF>\nendcodespacerange\n";
    return out;
}

const QByteArray kCMapTail = "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";

} // namespace

PdfFontSet::PdfFontSet() = default;
PdfFontSet::~PdfFontSet() = default;

QByteArray PdfFontSet::ResourceName(int face) { return "/F" + QByteArray::number(face); }

int PdfFontSet::FaceOf(const std::shared_ptr<const FontFace> &fontFace, PdfDocument &document)
{
    // Faces match by pointer identity, not by content: two separately loaded copies of one file
    // become two fonts.
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        if (faces_[i].face == fontFace)
            return int(i);
    }
    Face face;
    face.face = fontFace;
    // The object number is reserved now so pages can name the font before Write writes it.
    face.object = document.Reserve();
    face.glyph.fill(-1);
    const QByteArray head = fontFace->Table("head");
    const QByteArray hhea = fontFace->Table("hhea");
    const QByteArray hmtx = fontFace->Table("hmtx");
    // unitsPerEm sits at offset 18 of "head"; a missing table gives 0, raised to 16, so the scale
    // never divides by zero.
    face.unitsPerEm = std::max<int>(16, U16(head, 18));
    // numberOfHMetrics at offset 34 of "hhea"; each hmtx record is 4 bytes with the advance first,
    // and the loop stops at the table's end.
    const int metrics = U16(hhea, 34);
    for (int i = 0; i < metrics && (i * 4 + 2) <= hmtx.size(); ++i)
        face.advances.push_back(U16(hmtx, i * 4));
    faces_.push_back(std::move(face));
    return int(faces_.size()) - 1;
}

double PdfFontSet::Advance(int face, quint32 glyph) const
{
    // face must be an index FaceOf returned.
    const Face &f = faces_[std::size_t(face)];
    if (f.advances.empty())
        return 0;
    // Glyphs past the last record share its advance. With 2048 units per em, 1229 units give
    // 600.0976..., rounded to 600.098.
    const quint16 units = glyph < f.advances.size() ? f.advances[glyph] : f.advances.back();
    // Rounded as written into the widths, so the reader's pen ends where ours does.
    return std::round(units * 1000.0 / f.unitsPerEm * 1000.0) / 1000.0;
}

// Stops at the first face that fails to write, leaving the resources object unwritten.
bool PdfFontSet::Write(PdfDocument &document, int resources)
{
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        if (!WriteFace(document, int(i), faces_[i]))
            return false;
    }
    // Names each face /F<index>, pointing at the object FaceOf reserved.
    QByteArray dict = "<</Font<<";
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        dict += ResourceName(int(i)) + ' ';
        AppendNumber(dict, faces_[i].object);
        dict += " 0 R";
    }
    dict += ">>>>\nendobj\n";
    return document.BeginObject(resources) && document.Write(dict);
}

bool PdfFontSet::WriteFace(PdfDocument &document, int index, Face &face)
{
    std::vector<quint32> glyphs;
    // Two bytes drawn with one glyph list it once.
    for (qint32 g : face.glyph) {
        if (g >= 0 && std::find(glyphs.begin(), glyphs.end(), quint32(g)) == glyphs.end())
            glyphs.push_back(quint32(g));
    }
    const MappedFace mapped(*face.face);
    const bool cff = mapped.Cff();
    const Subset subset = MakeSubset(mapped, cff, glyphs);
    const QByteArray baseName = BaseName(*face.face, index);
    const QByteArray cmapName = "Velotyp-F" + QByteArray::number(index);

    // 0 stands for no file, and then the descriptor carries no FontFile entry.
    const int file = subset.file.isEmpty() ? 0 : document.Reserve();
    const int descriptor = document.Reserve();
    const int cidFont = document.Reserve();
    const int encoding = document.Reserve();
    const int toUnicode = document.Reserve();

    if (file) {
        QByteArray dict;
        // CFF goes in as an OpenType FontFile3; TrueType as FontFile2 with Length1, the file's
        // uncompressed length.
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
    // isFixedPitch is the 32-bit field at offset 12 of "post"; flags are 4 (symbolic), plus 1
    // fixed pitch, plus 64 italic.
    const bool fixed = post.size() >= 16 && (U16(post, 12) | U16(post, 14)) != 0;
    const bool italic = face.face->Italic();
    AppendNumber(desc, 4 | (fixed ? 1 : 0) | (italic ? 64 : 0));
    desc += "/FontBBox[";
    // xMin, yMin, xMax, yMax from "head", scaled to 1000 per em: -2048 at 2048 units gives -1000.
    for (int at : {36, 38, 40, 42}) {
        AppendNumber(desc, S16(head, at) * scale);
        desc += at == 42 ? "]" : " ";
    }
    desc += "/ItalicAngle ";
    // italicAngle is 16.16 fixed point at offset 4: 0xFFF40000 gives -12.
    AppendNumber(desc,
                 post.size() >= 8 ? qint32((U16(post, 4) << 16) | U16(post, 6)) / 65536.0 : 0.0);
    desc += "/Ascent ";
    AppendNumber(desc, S16(hhea, 4) * scale);
    desc += "/Descent ";
    AppendNumber(desc, S16(hhea, 6) * scale);
    desc += "/CapHeight ";
    // The ascender serves as cap height too.
    AppendNumber(desc, S16(hhea, 4) * scale);
    desc += "/StemV ";
    // A weight class of 600 or more counts as bold for the stem width.
    AppendNumber(desc, face.face->WeightClass() >= 600 ? 120 : 80);
    if (file) {
        desc += cff ? "/FontFile3 " : "/FontFile2 ";
        AppendNumber(desc, file);
        desc += " 0 R";
    }
    desc += ">>\nendobj\n";
    if (!document.BeginObject(descriptor) || !document.Write(desc))
        return false;

    // Widths by new glyph number, which is the character identifier.
    std::vector<std::pair<quint32, quint32>> cids; // new, old
    // Character identifiers are new glyph numbers; sorted so /W runs ascending, each as "cid
    // [width]" with the width of the old glyph.
    for (quint32 g : glyphs)
        cids.emplace_back(subset.Map(g), g);
    std::sort(cids.begin(), cids.end());
    QByteArray cid = "<</Type/Font/Subtype/";
    cid += cff ? "CIDFontType0" : "CIDFontType2";
    cid += "/BaseFont/" + baseName
           + "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor ";
    AppendNumber(cid, descriptor);
    cid += " 0 R";
    // For TrueType, identifier and glyph number are the same.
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
    // At most 100 entries per block, the limit a CMap block allows: 256 codes give blocks of 100,
    // 100 and 56.
    for (std::size_t start = 0; start < codes.size(); start += 100) {
        const std::size_t end = std::min(codes.size(), start + 100);
        const QByteArray count = QByteArray::number(qsizetype(end - start));
        cmap += count + " begincidchar\n";
        unicode += count + " beginbfchar\n";
        for (std::size_t i = start; i < end; ++i) {
            const auto code = std::size_t(codes[i]);
            cmap += Hex2(unsigned(code));
            // Each byte maps to the new glyph number, which is its character identifier.
            AppendNumber(cmap, int(subset.Map(quint32(face.glyph[code]))));
            cmap += '\n';
            // Each byte is given its Unicode value through code page 852, so a reader can copy and
            // search the text.
            unicode += Hex2(unsigned(code)) + Hex4(Cp852ToUnicode(uchar(code))) + '\n';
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

    QByteArray font = "<</Type/Font/Subtype/Type0/BaseFont/" + baseName + "/Encoding ";
    AppendNumber(font, encoding);
    font += " 0 R/DescendantFonts[";
    AppendNumber(font, cidFont);
    font += " 0 R]/ToUnicode ";
    AppendNumber(font, toUnicode);
    font += " 0 R>>\nendobj\n";
    // The Type0 font goes into the object reserved in FaceOf, tying the encoding, CID font and
    // ToUnicode map together.
    return document.BeginObject(face.object) && document.Write(font);
}
