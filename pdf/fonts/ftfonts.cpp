#include "pdf/fonts/ftfonts.h"

#include "codepages/supplement.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

struct FontFace::Data {
    std::string file;
    int index = 0;
    FT_Face face = nullptr;
};

FontFace::FontFace(std::unique_ptr<Data> data) : data_(std::move(data)) {}

namespace {

// FreeType and the faces it opened, for the whole process. A job forms a
// handful of fonts from fewer faces, so every face stays open once opened.
// Never destroyed: a face must not outlive the library it came from, and
// nothing is gained by closing them at exit.
struct Library {
    std::mutex mutex;
    FT_Library ft = nullptr;
    bool failed = false;
    std::map<std::pair<std::string, int>, std::shared_ptr<const FontFace>> faces;
};

Library &TheLibrary()
{
    static Library *library = new Library;
    return *library;
}

// Opens the face (file, index); null when FreeType cannot read it. Called with
// the library's lock held.
std::shared_ptr<const FontFace> OpenFace(Library &library, const std::string &file, int index)
{
    const auto key = std::make_pair(file, index);
    if (const auto found = library.faces.find(key); found != library.faces.end())
        return found->second;
    if (!library.ft && !library.failed)
        library.failed = FT_Init_FreeType(&library.ft) != 0;
    if (library.failed)
        return nullptr;
    auto data = std::make_unique<FontFace::Data>();
    data->file = file;
    data->index = index;
    if (FT_New_Face(library.ft, file.c_str(), index, &data->face) != 0)
        return nullptr;
    FT_Select_Charmap(data->face, FT_ENCODING_UNICODE);
    auto face = std::make_shared<const FontFace>(std::move(data));
    library.faces.emplace(key, face);
    return face;
}

// fontconfig's pattern for a font as the engine asks for it, with the
// substitutions its configuration makes ("Courier New" to a face installed).
FcPattern *PatternFor(const Font &request, int pixelSize)
{
    FcPattern *pattern = FcPatternCreate();
    if (!request.name.empty())
        FcPatternAddString(pattern, FC_FAMILY,
                           reinterpret_cast<const FcChar8 *>(request.name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

std::pair<std::string, int> FileOf(FcPattern *font)
{
    FcChar8 *file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file)
        return {};
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    return {reinterpret_cast<const char *>(file), index};
}

// Whether advances are the face's own (design) widths or hinted to whole
// pixels: light or no hinting keeps the design widths, as Qt's engine does.
bool DesignAdvances(FcPattern *match)
{
    FcBool hinting = FcTrue;
    if (FcPatternGetBool(match, FC_HINTING, 0, &hinting) == FcResultMatch && !hinting)
        return true;
    int style = FC_HINT_FULL;
    if (FcPatternGetInteger(match, FC_HINT_STYLE, 0, &style) != FcResultMatch)
        return false;
    return style == FC_HINT_NONE || style == FC_HINT_SLIGHT;
}

FT_UInt GlyphIndex(FT_Face face, char16_t ch)
{
    FT_UInt glyph = FT_Get_Char_Index(face, ch);
    // A face without the no-break space or the tab draws them as a space.
    if (!glyph && (ch == 0xa0 || ch == 0x09))
        glyph = FT_Get_Char_Index(face, 0x20);
    return glyph;
}

// The advance of glyph in pixels, the face set to its size: the design width
// scaled, or hinted to a whole pixel.
qreal Advance(FT_Face face, FT_UInt glyph, bool design)
{
    if (design) {
        // Read from the metrics table without loading the outline; the same
        // scaling as the loaded glyph's linear advance, in 16.16.
        FT_Fixed advance = 0;
        if (FT_Get_Advance(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH,
                           &advance)
            != 0)
            return 0;
        return qreal(advance >> 10) / 64; // 26.6, as Qt keeps it
    }
    if (FT_Load_Glyph(face, glyph,
                      FT_LOAD_DEFAULT | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH | FT_LOAD_TARGET_NORMAL)
        != 0)
        return 0;
    return qreal(((face->glyph->advance.x + 32) & -64) >> 6);
}

// Fixed-point arithmetic on 26.6 values, exactly as Qt's engine does it, so
// that every rounding falls the same way.
long FixedFromReal(double r) { return long(r * 64); }
int RoundedFixed(long v) { return int(((v + 32) & -64) >> 6); }

// A table of the face's file, copied out; empty where there is none.
QByteArray LoadTable(FT_Face face, const char *tag)
{
    const FT_ULong name = FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, name, 0, nullptr, &length) != 0 || length == 0)
        return {};
    QByteArray table(qsizetype(length), Qt::Uninitialized);
    if (FT_Load_Sfnt_Table(face, name, 0, reinterpret_cast<FT_Byte *>(table.data()), &length) != 0)
        return {};
    return table;
}

bool HasTable(FT_Face face, const char *tag)
{
    FT_ULong length = 0;
    return FT_Load_Sfnt_Table(face, FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]), 0, nullptr,
                              &length)
               == 0
           && length > 0;
}

// Which glyphs have no outline, and so no ink. In a TrueType face the index to
// the outline table and the outline's first field (its number of contours)
// tell it without loading the glyph; other faces load the glyph to see.
class EmptyGlyphs {
public:
    explicit EmptyGlyphs(FT_Face face) : face_(face)
    {
        const QByteArray head = LoadTable(face, "head");
        loca_ = LoadTable(face, "loca");
        constexpr qsizetype kIndexToLocFormat = 50;
        if (head.size() < kIndexToLocFormat + 2 || loca_.isEmpty() || !HasTable(face, "glyf")) {
            loca_.clear();
            return;
        }
        longOffsets_ = head[kIndexToLocFormat + 1] != 0;
        shortScale_ = longOffsets_ ? 1 : 2;
    }

    bool operator()(FT_UInt glyph) const
    {
        const qsizetype width = longOffsets_ ? 4 : 2;
        const qsizetype at = qsizetype(glyph) * width;
        if (!loca_.isEmpty() && at + 2 * width <= loca_.size()) {
            const quint32 start = Offset(at, width);
            if (start == Offset(at + width, width))
                return true;
            FT_Byte contours[2];
            FT_ULong length = sizeof contours;
            if (FT_Load_Sfnt_Table(face_, FT_MAKE_TAG('g', 'l', 'y', 'f'), start, contours, &length)
                != 0)
                return true;
            // A composite glyph (a negative count) is as empty as its parts.
            if ((contours[0] & 0x80) == 0)
                return contours[0] == 0 && contours[1] == 0;
        }
        if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
            return true;
        const FT_GlyphSlot slot = face_->glyph;
        return slot->format == FT_GLYPH_FORMAT_OUTLINE
                   ? slot->outline.n_contours == 0
                   : slot->bitmap.width == 0 || slot->bitmap.rows == 0;
    }

private:
    // The short form keeps offsets halved.
    quint32 Offset(qsizetype at, qsizetype width) const
    {
        quint32 v = 0;
        for (qsizetype i = 0; i < width; ++i)
            v = (v << 8) | quint8(loca_[at + i]);
        return v * shortScale_;
    }

    FT_Face face_;
    QByteArray loca_;
    bool longOffsets_ = false;
    quint32 shortScale_ = 2;
};

// Ascent, descent and leading as Qt takes them: from the horizontal header,
// overridden by the OS/2 table (its typographic values where the face asks
// for them, else its Windows ascent and descent), each rounded to a pixel.
void SetHeights(FT_Face face, int pixelSize, TextMetrics &m, int &leading)
{
    const FT_Size_Metrics &sm = face->size->metrics;
    long ascent = sm.ascender;
    long descent = -sm.descender;
    long gap = sm.height - sm.ascender + sm.descender;
    const bool bitmaps = HasTable(face, "EBLC") || HasTable(face, "CBLC") || HasTable(face, "bdat");
    if (!bitmaps && FT_IS_SCALABLE(face)) {
        const double scale = double(pixelSize) / face->units_per_EM;
        const auto *hhea =
            static_cast<const TT_HoriHeader *>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
        if (hhea && (hhea->Ascender != 0 || hhea->Descender != 0)) {
            ascent = FixedFromReal(hhea->Ascender * scale);
            descent = -FixedFromReal(hhea->Descender * scale);
            gap = FixedFromReal(hhea->Line_Gap * scale);
        }
        const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        constexpr FT_UShort kUseTypoMetrics = 0x80;
        if (os2 && os2->version != 0xFFFF) {
            if (os2->fsSelection & kUseTypoMetrics) {
                if (os2->sTypoAscender != 0 || os2->sTypoDescender != 0) {
                    ascent = FixedFromReal(os2->sTypoAscender * scale);
                    descent = -FixedFromReal(os2->sTypoDescender * scale);
                    gap = FixedFromReal(os2->sTypoLineGap * scale);
                }
            } else if (os2->usWinAscent != 0 || os2->usWinDescent != 0) {
                ascent = FixedFromReal(os2->usWinAscent * scale);
                descent = FixedFromReal(os2->usWinDescent * scale);
            }
        }
    }
    m.tmAscent = RoundedFixed(ascent);
    m.tmDescent = RoundedFixed(descent);
    leading = RoundedFixed(gap);
}

int AverageCharWidth(FT_Face face, qreal fallback)
{
    const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (!os2 || os2->version == 0xFFFF || os2->xAvgCharWidth == 0 || face->units_per_EM == 0)
        return int(std::lround(fallback));
    // Qt's fixed-point division of xAvgCharWidth x ppem by the em.
    const long long a =
        static_cast<long long>(os2->xAvgCharWidth) * face->size->metrics.x_ppem * 64;
    const long long b = static_cast<long long>(face->units_per_EM) * 64;
    return RoundedFixed(long(((a << 6) + (b >> 1)) / b));
}

// The first face of fontconfig's list for the pattern, other than the font's
// own, that has ch: where Qt's text layout draws a character the face lacks.
FallbackGlyph FallbackFor(Library &library, FcFontSet *sorted, const FontFace &own, char16_t ch,
                          int pixelSize, bool design, qreal *advance)
{
    for (int i = 0; sorted && i < sorted->nfont; ++i) {
        FcCharSet *charset = nullptr;
        if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch
            || !FcCharSetHasChar(charset, ch))
            continue;
        const auto [file, index] = FileOf(sorted->fonts[i]);
        if (file.empty() || (file == own.File() && index == own.Internals().index))
            continue;
        const std::shared_ptr<const FontFace> face = OpenFace(library, file, index);
        if (!face)
            continue;
        FT_Face ft = face->Internals().face;
        const FT_UInt glyph = GlyphIndex(ft, ch);
        if (!glyph || FT_Set_Char_Size(ft, pixelSize * 64, pixelSize * 64, 0, 0) != 0)
            continue;
        *advance = Advance(ft, glyph, design);
        return {face, glyph};
    }
    return {};
}

// A font no face could be found or read for: it keeps a plausible size and
// draws nothing.
void Unformed(ResolvedFont &r)
{
    const int px = r.pixelSize;
    r.metrics.tmAscent = (px * 4 + 2) / 5;
    r.metrics.tmDescent = px - r.metrics.tmAscent;
    r.metrics.tmHeight = px;
    r.metrics.tmAveCharWidth = std::max(px / 2, 1);
    r.metrics.tmMaxCharWidth = r.metrics.tmAveCharWidth;
    r.advance.fill(r.metrics.tmAveCharWidth);
    r.fallback.fill(true);
    r.anyFallback = true;
}

} // namespace

FontFace::~FontFace()
{
    if (data_->face)
        FT_Done_Face(data_->face);
}

const std::string &FontFace::File() const { return data_->file; }

int FontFace::Index() const { return data_->index; }

std::string FontFace::Family() const
{
    return data_->face->family_name ? data_->face->family_name : "";
}

std::string FontFace::Style() const
{
    return data_->face->style_name ? data_->face->style_name : "";
}

bool FontFace::Italic() const { return data_->face->style_flags & FT_STYLE_FLAG_ITALIC; }

int FontFace::WeightClass() const
{
    std::lock_guard lock(TheLibrary().mutex);
    const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(data_->face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWeightClass > 0)
        return os2->usWeightClass;
    return (data_->face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
}

QByteArray FontFace::Table(const char *tag) const
{
    std::lock_guard lock(TheLibrary().mutex);
    return LoadTable(data_->face, tag);
}

std::shared_ptr<FontCache> FontconfigFontCache()
{
    static const auto *cache =
        new std::shared_ptr<FontCache>(std::make_shared<FontCache>(FormWithFontconfig));
    return *cache;
}

std::shared_ptr<const ResolvedFont> FormWithFontconfig(const Font &request, int pixelSize)
{
    auto r = std::make_shared<ResolvedFont>();
    r->request = request;
    r->pixelSize = pixelSize;

    Library &library = TheLibrary();
    std::lock_guard lock(library.mutex);
    FcPattern *pattern = PatternFor(request, pixelSize);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    const auto [file, index] = match ? FileOf(match) : std::pair<std::string, int>{};
    const bool design = match ? DesignAdvances(match) : true;
    if (match)
        FcPatternDestroy(match);
    r->face = file.empty() ? nullptr : OpenFace(library, file, index);
    FT_Face face = r->face ? r->face->Internals().face : nullptr;
    if (!face || FT_Set_Char_Size(face, pixelSize * 64, pixelSize * 64, 0, 0) != 0) {
        r->face.reset();
        FcPatternDestroy(pattern);
        Unformed(*r);
        return r;
    }

    TextMetrics &m = r->metrics;
    int leading = 0;
    SetHeights(face, pixelSize, m, leading);
    m.tmHeight = m.tmAscent + m.tmDescent;
    m.tmInternalLeading = std::max(0, m.tmHeight - pixelSize);
    m.tmExternalLeading = std::max(0, leading);
    m.tmMaxCharWidth = int(std::lround(face->size->metrics.max_advance / 64.0));

    const EmptyGlyphs empty(face);
    for (int byte = 0; byte < 256; ++byte) {
        const FT_UInt glyph =
            GlyphIndex(face, TextToUnicode(request.table, static_cast<unsigned char>(byte)));
        if (glyph) {
            r->glyph[std::size_t(byte)] = glyph;
            r->advance[std::size_t(byte)] = Advance(face, glyph, design);
            r->inkless[std::size_t(byte)] = empty(glyph);
        } else {
            r->fallback[std::size_t(byte)] = true;
            r->anyFallback = true;
        }
    }
    m.tmAveCharWidth = AverageCharWidth(face, r->advance['x']);

    if (r->anyFallback) {
        // Where no face has the character, its cell is as wide as the face's
        // own box for a missing glyph.
        const qreal missing = Advance(face, 0, design);
        FcFontSet *sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        for (int byte = 0; byte < 256; ++byte) {
            if (!r->fallback[std::size_t(byte)])
                continue;
            qreal advance = missing;
            r->substitute[std::size_t(byte)] =
                FallbackFor(library, sorted, *r->face,
                            TextToUnicode(request.table, static_cast<unsigned char>(byte)),
                            pixelSize, design, &advance);
            r->advance[std::size_t(byte)] = advance;
        }
        if (sorted)
            FcFontSetDestroy(sorted);
        FT_Set_Char_Size(face, pixelSize * 64, pixelSize * 64, 0, 0);
    }
    FcPatternDestroy(pattern);

    if (FT_IS_SCALABLE(face)) {
        const FT_Fixed yScale = face->size->metrics.y_scale;
        long thickness = FT_MulFix(face->underline_thickness, yScale);
        const long center = -FT_MulFix(face->underline_position, yScale);
        // Half the thickness rounds down in 26.6 units, as Qt rounds it.
        const long halfThickness = thickness / 2;
        r->underlinePosition = qreal(center - halfThickness) / 64;
        thickness = std::max(thickness, 64L);
        r->lineThickness = qreal(thickness) / 64;
    }
    SetCellsOfFixedPitch(*r);
    return r;
}
