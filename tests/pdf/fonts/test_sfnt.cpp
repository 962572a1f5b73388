// The PDF writer cuts TrueType faces down itself. A cut face must draw every
// glyph asked for exactly as the whole face does, composites included, and a
// face whose tables do not hold together must be refused, not half cut.

#include "pdf/fonts/ftfonts.h"
#include "pdf/fonts/sfnt.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

namespace {

// An outline as FreeType loads it unscaled, components put in place.
struct Outline {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contours;
    FT_Pos advance = 0;
    bool operator==(const Outline &o) const
    {
        return advance == o.advance && contours == o.contours && tags == o.tags
               && std::equal(points.begin(), points.end(), o.points.begin(), o.points.end(),
                             [](FT_Vector a, FT_Vector b) { return a.x == b.x && a.y == b.y; });
    }
};

Outline Load(FT_Face face, FT_UInt glyph)
{
    Outline o;
    EXPECT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    const FT_Outline &ft = face->glyph->outline;
    o.points.assign(ft.points, ft.points + ft.n_points);
    o.tags.assign(ft.tags, ft.tags + ft.n_points);
    o.contours.assign(ft.contours, ft.contours + ft.n_contours);
    o.advance = face->glyph->metrics.horiAdvance;
    return o;
}

class SfntTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto font = FormWithFontconfig({"Liberation Mono", 12}, 50);
        ASSERT_TRUE(font->face);
        path_ = font->face->File();
        ASSERT_EQ(FT_Init_FreeType(&library_), 0);
        ASSERT_EQ(FT_New_Face(library_, path_.c_str(), 0, &whole_), 0);
    }
    void TearDown() override
    {
        if (whole_)
            FT_Done_Face(whole_);
        if (library_)
            FT_Done_FreeType(library_);
    }

    std::string path_;
    FT_Library library_ = nullptr;
    FT_Face whole_ = nullptr;
};

TEST_F(SfntTest, ACutFaceDrawsEveryGlyphAskedForAsTheWholeFace)
{
    const SfntFile file(path_, 0);
    ASSERT_TRUE(file.IsValid());
    // Letters, Slovak and Czech ones (composites in this face), box drawing.
    std::vector<quint32> glyphs;
    for (char32_t ch : std::u32string(U"Aa0 čšžťľôÚŮ┌─┐│░▒▓█"))
        glyphs.push_back(FT_Get_Char_Index(whole_, ch));
    ASSERT_EQ(std::count(glyphs.begin(), glyphs.end(), 0u), 0);

    FontSubset subset;
    ASSERT_TRUE(SubsetTrueType({file.Table("head"), file.Table("hhea"), file.Table("hmtx"),
                                file.Table("loca"), file.Table("glyf"), file.Table("maxp"),
                                file.Table("post")},
                               glyphs, &subset));
    FT_Face cut = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(library_,
                                 reinterpret_cast<const FT_Byte *>(subset.file.constData()),
                                 FT_Long(subset.file.size()), 0, &cut),
              0);
    EXPECT_LT(cut->num_glyphs, whole_->num_glyphs / 10);
    for (quint32 g : glyphs) {
        SCOPED_TRACE("glyph " + std::to_string(g));
        EXPECT_TRUE(Load(cut, subset.Map(g)) == Load(whole_, g));
    }
    FT_Done_Face(cut);
}

TEST(Sfnt, TablesThatDoNotHoldTogetherAreRefused)
{
    // head with the long index form, hhea with one metric, maxp with 3 glyphs.
    QByteArray head(54, '\0');
    head[51] = 1;
    QByteArray hhea(36, '\0');
    hhea[35] = 1;
    QByteArray maxp(6, '\0');
    maxp[5] = 3;
    const QByteArray hmtx(4, '\0');
    const QByteArray glyf(8, '\0');
    struct Case {
        const char *name;
        TrueTypeTables tables;
    };
    const Case cases[] = {
        {"IndexTooShort", {head, hhea, hmtx, QByteArray(8, '\0'), glyf, maxp, {}}},
        {"NoGlyphs", {head, hhea, hmtx, QByteArray(16, '\0'), glyf, QByteArray(6, '\0'), {}}},
        {"NoHead", {{}, hhea, hmtx, QByteArray(16, '\0'), glyf, maxp, {}}},
        {"NoMetrics", {head, hhea, {}, QByteArray(16, '\0'), glyf, maxp, {}}},
    };
    for (const Case &c : cases) {
        FontSubset subset;
        EXPECT_FALSE(SubsetTrueType(c.tables, {1, 2}, &subset)) << c.name;
    }
    // The same tables with a whole index are cut (to empty outlines).
    FontSubset subset;
    EXPECT_TRUE(
        SubsetTrueType({head, hhea, hmtx, QByteArray(16, '\0'), glyf, maxp, {}}, {1, 2}, &subset));
}

} // namespace
