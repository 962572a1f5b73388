// The PCL reader's fonts and symbol sets: a fixed pitch chooses the style
// whose font draws it (stretched where the face does not fill the pitch), a
// proportional request a proportional face at its height; weight, style and
// underline; the secondary font; symbol sets into code page 852.
//
// The styles' faces are all "Courier New" of the test sizes (PICA 12, ELITE
// 10, CONDENS 7, NARROW 6, WIDE 12, HIGH and BIG 24); on the recording canvas
// a face of n points is n * 300 / 72 pixels high, with its base line at four
// fifths of that and three fifths of it for every character's width.

#include "test_pclsupport.h"

#include <gtest/gtest.h>

using namespace std::string_literals;
using namespace pcltest;

namespace {

const Fixture kFonts[] = {
    {"10 characters per inch in PICA", "␛(s0p10HAB"_pcl, {"sheet", "T 0 147 AB 12"}},
    {"12 in ELITE", "␛(s12HABC"_pcl, {"sheet", "T 0 155 ABC 10"}},
    {"16.67 in CONDENS stretched to the pitch",
     "␛(s16.67HABC"_pcl,
     {"sheet", "S 0 164 54 29 ABC 7"}},
    {"20 in NARROW", "␛(s20HABC"_pcl, {"sheet", "T 0 167 ABC 6"}},
    {"5 in BIG", "␛(s5HAB"_pcl, {"sheet", "T 0 107 AB 24"}},
    {"pitch mode 4 is 12", "␛&k4SAB"_pcl, {"sheet", "T 0 155 AB 10"}},
    {"height alone keeps a fixed face at its pitch", "␛(s24VAB"_pcl, {"sheet", "T 0 147 AB 12"}},
    {"proportional sans serif at its height",
     "␛(s1p14v0s0b16602TAB"_pcl,
     {"sheet", "T 0 141 AB 14 Arial"}},
    {"proportional serif", "␛(s1p12v4101TA"_pcl, {"sheet", "T 0 147 A 12 Times New Roman"}},
    {"proportional widths as measured",
     "␛(s1p14VA␛(s0PB"_pcl,
     {"sheet", "T 0 141 A 14 Arial", "T 34 147 B 12"}},
    {"bold by stroke weight", "␛(s3BA␛(s0BB"_pcl, {"sheet", "T 0 147 A 12b", "T 30 147 B 12"}},
    {"italic by style", "␛(s1SA␛(s0SB"_pcl, {"sheet", "T 0 147 A 12i", "T 30 147 B 12"}},
    {"underline on and off",
     "A␛&dDB␛&d@C"_pcl,
     {"sheet", "T 0 147 A 12", "T 30 147 B 12u", "T 60 147 C 12"}},
    {"floating underline", "␛&d3DA"_pcl, {"sheet", "T 0 147 A 12u"}},
    {"secondary font by SO, primary by SI",
     "␛)s12HA\x0e"
     "B\x0f"
     "C"_pcl,
     {"sheet", "T 0 147 A 12", "T 30 155 B 10", "T 55 147 C 12"}},
    {"the default font back", "␛(s12H␛(3@AB"_pcl, {"sheet", "T 0 147 AB 12"}},
    {"a downloaded font's data is passed over",
     "␛)s4W\x01\x02\x03\x04"
     "A"_pcl,
     {"sheet", "T 0 147 A 12"}},
};

const Fixture kSymbolSets[] = {
    {"PC-8", "␛(10U\x9b\x84"_pcl, {"sheet", "T 0 147 c\x84 12"}},
    {"PC-852 as it is", "␛(17U\xa7"_pcl, {"sheet", "T 0 147 \xa7 12"}},
    {"ISO Latin 2", "␛(2N\xe8\xb9"_pcl, {"sheet", "T 0 147 \x9f\xe7 12"}},
    {"Windows Latin 2", "␛(9E\x9e\x8a"_pcl, {"sheet", "T 0 147 \xa7\xe6 12"}},
    {"ISO Latin 1", "␛(0N\xe9"_pcl, {"sheet", "T 0 147 \x82 12"}},
    {"Roman-8", "␛(8U\xc5"_pcl, {"sheet", "T 0 147 \x82 12"}},
    {"PC-8 box pieces 852 lacks join their lines",
     "␛(10U\xd5\xcd\xb8"_pcl,
     {"sheet", "T 0 147 \xc9\xcd\xbb 12"}},
    {"the C1 range of an ISO set prints nothing",
     "␛(0NA\x85"
     "B"_pcl,
     {"sheet", "T 0 147 AB 12"}},
    {"another ISO set reads as Latin 1", "␛(5N\xe9"_pcl, {"sheet", "T 0 147 \x82 12"}},
    {"a 7-bit national set prints nothing above 127", "␛(1EA\xe9"_pcl, {"sheet", "T 0 147 A 12"}},
    {"a set with no near one keeps the code page", "␛(9J\xa7"_pcl, {"sheet", "T 0 147 \xa7 12"}},
    {"the configured Windows-1250 by default", "\x8a"s, {"sheet", "T 0 147 \xe6 12"}, 0},
    {"the configured Kamenicky by default", "\x80"s, {"sheet", "T 0 147 \xac 12"}, 895},
    {"a symbol set for the secondary font only",
     "␛)2N\xe8\x0e\xe8"_pcl,
     {"sheet", "T 0 147 \xe8 12", "T 30 147 \x9f 12"}},
};

class PclFonts : public ::testing::TestWithParam<Fixture> {};
TEST_P(PclFonts, PrintAsTabled) { PrintsAsTabled(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, PclFonts, ::testing::ValuesIn(kFonts));

class PclSymbolSets : public ::testing::TestWithParam<Fixture> {};
TEST_P(PclSymbolSets, PrintAsTabled) { PrintsAsTabled(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, PclSymbolSets, ::testing::ValuesIn(kSymbolSets));

TEST(PclFonts, GraphicModeDrawsEveryPitchFromPica)
{
    PclDoc d(852, 1);
    // 12 characters per inch: PICA's 30-pixel cells stretched to 25.
    EXPECT_EQ(d.Print("␛(s12HAB"_pcl), (std::vector<std::string>{"sheet", "S 0 147 50 50 AB 12"}));
}

} // namespace
