// The PDF canvas forms its fonts through fontconfig and FreeType, the preview
// through Qt. A page must break and place its text alike in both, so for the
// same face the two formers must give the same cells to the last 1/64 pixel.

#include "paint/qtfonts.h"
#include "pdf/fonts/ftfonts.h"

#include "skipexit.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <string>

namespace {

struct FontCase {
    const char *name;
    Font font;
    int pixelSize;
};

void PrintTo(const FontCase &c, std::ostream *os) { *os << c.name; }

class FontFormers : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontFormers, GiveTheSameCellsForTheSameFace)
{
    const FontCase &c = GetParam();
    const auto qt = FormWithQt(c.font, c.pixelSize);
    const auto ft = FormWithFontconfig(c.font, c.pixelSize);
    ASSERT_TRUE(ft->face);
    EXPECT_EQ(QtFaceOf(*qt).raw.familyName().toStdString(), ft->face->Family());

    EXPECT_EQ(qt->metrics, ft->metrics);
    EXPECT_EQ(qt->fixedPitch, ft->fixedPitch);
    EXPECT_DOUBLE_EQ(qt->underlinePosition, ft->underlinePosition);
    EXPECT_DOUBLE_EQ(qt->lineThickness, ft->lineThickness);
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE("byte " + std::to_string(byte));
        EXPECT_EQ(qt->fallback[byte], ft->fallback[byte]);
        EXPECT_DOUBLE_EQ(qt->advance[byte], ft->advance[byte]);
        if (!qt->fallback[byte]) {
            EXPECT_EQ(qt->inkless[byte], ft->inkless[byte]);
        }
    }
}

// The default face in the styles' sizes at 300 and 600 dpi, the faces a user
// picks most, a face the system lacks, and one without most letters.
INSTANTIATE_TEST_SUITE_P(
    Faces, FontFormers,
    ::testing::Values(FontCase{"CourierNew12pt300dpi", {"Courier New", 12}, 50},
                      FontCase{"CourierNew7pt600dpi", {"Courier New", 7}, 58},
                      FontCase{"CourierNewBold24pt300dpi", {"Courier New", 24, true}, 100},
                      FontCase{"CourierNewItalic10pt", {"Courier New", 10, false, true}, 42},
                      FontCase{"CourierNewBoldItalic6pt", {"Courier New", 6, true, true}, 25},
                      FontCase{"Arial12pt", {"Arial", 12}, 50},
                      FontCase{"ArialBold", {"Arial", 12, true}, 29},
                      FontCase{"TimesNewRomanItalic", {"Times New Roman", 10, false, true}, 42},
                      FontCase{"DejaVuSansMono", {"DejaVu Sans Mono", 12}, 50},
                      FontCase{"DejaVuSerifBold", {"DejaVu Serif", 12, true}, 13},
                      FontCase{"LiberationSansNarrow", {"Liberation Sans Narrow", 7}, 29},
                      FontCase{"FaceNotInstalled", {"MS Sans Serif", 8}, 33}));

TEST(FontFormers, AByteTheFaceLacksComesFromAnotherFace)
{
    // A dingbat face has no shades: the light shade (0xB0) comes from another
    // face and advances as that face's glyph does.
    const Font dingbats{"D050000L", 12};
    const auto ft = FormWithFontconfig(dingbats, 50);
    ASSERT_TRUE(ft->face);
    if (ft->face->Family() != "D050000L")
        GTEST_SKIP() << "the dingbat face is not installed";
    ASSERT_TRUE(ft->fallback[0xB0]);
    const FallbackGlyph &shade = ft->substitute[0xB0];
    ASSERT_TRUE(shade.face);
    EXPECT_NE(shade.face, ft->face);
    EXPECT_NE(shade.glyph, 0u);
    EXPECT_GT(ft->advance[0xB0], 0);
    const auto qt = FormWithQt(dingbats, 50);
    EXPECT_TRUE(qt->fallback[0xB0]);
    EXPECT_DOUBLE_EQ(qt->advance[0xB0], ft->advance[0xB0]);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return WithSkips(RUN_ALL_TESTS());
}
