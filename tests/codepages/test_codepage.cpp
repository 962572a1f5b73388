/*
 * Checks that TableTo852 gives each code page one 256-entry table mapping its bytes to code page
 * 852 bytes, that bytes below 128 pass through unchanged, and that the enum values match the ini
 * file's.
 */
#include "codepages/codepage.h"

#include <gtest/gtest.h>

namespace {

// One expectation: byte read through page's table must give in852; name labels a failure.
struct Translation {
    const char *name;
    CodePage page;
    uint8_t byte;
    uint8_t in852;
};

// CodePage(1250) is not Windows1250, whose value is 0, so it stands for a page with no table and
// comes back unchanged.
const Translation kTranslations[] = {
    {"Kamenicky C with caron", CodePage::Kamenicky, 0x80, 0xAC},
    {"Kamenicky s with caron", CodePage::Kamenicky, 0xA8, 0xE7},
    {"Kamenicky keeps the graphics range", CodePage::Kamenicky, 0xC4, 0xC4},
    {"Windows-1250 S with caron", CodePage::Windows1250, 0x8A, 0xE6},
    {"Windows-1250 z with caron", CodePage::Windows1250, 0x9E, 0xA7},
    {"Windows-1250 no-break space", CodePage::Windows1250, 0xA0, 0xA0},
    {"Latin 2 is drawn as it is", CodePage::Latin2, 0x9F, 0x9F},
    {"an unknown code page is drawn as it is", CodePage(1250), 0x8A, 0x8A},
};

TEST(CodePage, EachPageTranslatesThroughItsOneTable)
{
    for (const Translation &t : kTranslations)
        EXPECT_EQ(TableTo852(t.page)[t.byte], t.in852) << t.name;
}

TEST(CodePage, BytesBelow128AreNeverChanged)
{
    for (CodePage page :
         {CodePage::Kamenicky, CodePage::Latin2, CodePage::Windows1250, CodePage(7)})
        for (int b = 0; b < 128; ++b)
            EXPECT_EQ(TableTo852(page)[b], b) << int(page) << " byte " << b;
}

TEST(CodePage, ValuesAreThoseOfTheIniFile)
{
    EXPECT_EQ(int(CodePage::Kamenicky), 895);
    EXPECT_EQ(int(CodePage::Latin2), 852);
    EXPECT_EQ(int(CodePage::Windows1250), 0);
}

} // namespace
