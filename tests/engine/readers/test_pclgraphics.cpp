// The PCL reader's rectangles and raster graphics: rules and boxes in dots
// and decipoints, solid, shaded and hatched, and raster rows in every coding
// the reader takes, each drawn as a 1-bit image at its exact place and size.

#include "test_pclsupport.h"

#include <gtest/gtest.h>

#include <bit>

using namespace std::string_literals;
using namespace pcltest;

namespace {

// Writes each byte as two lowercase hex digits, matching how the expected dot operations spell
// image rows; "\xff\x00" becomes "ff00".
std::string Hex(const std::string &rows)
{
    std::string hex;
    for (unsigned char b : rows) {
        char h[3];
        std::snprintf(h, sizeof h, "%02x", b);
        hex += h;
    }
    return hex;
}

// "D x y w h bw x bh hex" is an image; a solid fill is one set dot "80" stretched over the
// rectangle. A position y of 0 lands at pixel 150, and 200 at 350. Decipoints run 720 to the inch,
// so 720h and 72v give 300 × 30 dots. With ␛&u600D every value halves. Text after a rule is drawn
// at 310, 40 above the 350 corner. In the 16 × 16 hatch, rows are 2 bytes, so 20 blank bytes then
// 4 of 0xff blacken rows 10 and 11.
const Fixture kRectangles[] = {
    {"a rule in dots", "␛*p100x200Y␛*c300a6b0P"_pcl, {"sheet", "D 100 350 300 6 1x1 80"}},
    {"a rule in decipoints", "␛*p100x200Y␛*c720h72v0P"_pcl, {"sheet", "D 100 350 300 30 1x1 80"}},
    {"dots of 1/600 inch",
     "␛&u600D␛*p200x400Y␛*c600a12b0P"_pcl,
     {"sheet", "D 100 350 300 6 1x1 80"}},
    {"the cursor stays at the corner",
     "␛*p100x200Y␛*c300a6b0PA"_pcl,
     {"sheet", "D 100 350 300 6 1x1 80", "T 100 310 A 12"}},
    {"the size stays for the next rectangle",
     "␛*p0x0Y␛*c30a3b0P␛*p0x100Y␛*c0P"_pcl,
     {"sheet", "D 0 150 30 3 1x1 80", "D 0 250 30 3 1x1 80"}},
    {"a full shade is solid", "␛*c10a10b100g2P"_pcl, {"sheet", "D 0 187 10 10 1x1 80"}},
    {"no shade draws nothing", "␛*c10a10b0g2PA"_pcl, {"sheet", "T 0 147 A 12"}},
    {"white fill draws nothing", "␛*c10a10b1PA"_pcl, {"sheet", "T 0 147 A 12"}},
    {"an empty rectangle draws nothing", "␛*c0a10b0PA"_pcl, {"sheet", "T 0 147 A 12"}},
    {"horizontal hatch",
     "␛*p0x0Y␛*c16a16b1g3P"_pcl,
     {"sheet", "D 0 150 16 16 16x16 "
                   + Hex(std::string(20, '\0') + "\xff\xff\xff\xff"s + std::string(8, '\0'))}},
    {"vertical hatch", "␛*p0x0Y␛*c16a2b2g3P"_pcl, {"sheet", "D 0 150 16 2 16x2 c000c000"}},
    {"a rectangle past the page's edge is cut there",
     "␛*p2300x0Y␛*c100a2b0P"_pcl,
     {"sheet", "D 2300 150 38 2 1x1 80"}},
};

// Run-length pairs (1, ff) and (0, 0f) give ff ff 0f. For PackBits, 0xfe repeats aa three times
// and 0x01 copies two bytes, 40 dots. In delta row, 0x20 replaces two bytes from offset 0, and
// 0x01 then replaces only offset 1, giving ff0f. At the default 75 dots per inch each dot becomes
// 4 × 4, and at 150 it becomes 2 × 2. ␛*b2Y gives 187 + 1 + 2 = 190, and a line feed gives 187 + 1
// + 50 = 238.
const Fixture kRaster[] = {
    {"plain rows",
     "␛*t300R␛*r0A␛*b0M␛*b2W\xff\x00␛*b2W\x0f\xf0␛*rB"_pcl,
     {"sheet", "D 0 187 16 2 16x2 ff000ff0"}},
    {"run-length coded",
     "␛*t300R␛*r1A␛*b1M␛*b4W\x01\xff\x00\x0f␛*rB"_pcl,
     {"sheet", "D 0 187 24 1 24x1 ffff0f"}},
    {"PackBits",
     "␛*b2M␛*t300R␛*r1A␛*b5W\xfe\xaa\x01\x0f\xf0␛*rB"_pcl,
     {"sheet", "D 0 187 40 1 40x1 aaaaaa0ff0"}},
    {"delta row",
     "␛*t300R␛*r1A␛*b3M␛*b3W\x20\xff\xff␛*b2W\x01\x0f␛*rB"_pcl,
     {"sheet", "D 0 187 16 2 16x2 ffffff0f"}},
    {"an empty delta row repeats the row before",
     "␛*t300R␛*r1A␛*b3m3W\x20\xaa\xaa␛*b0W␛*rB"_pcl,
     {"sheet", "D 0 187 16 2 16x2 aaaaaaaa"}},
    {"replacement delta",
     "␛*t300R␛*r1A␛*b9M␛*b3W\x01\xaa\xbb␛*b2W\x81\x0f␛*rB"_pcl,
     {"sheet", "D 0 187 24 2 24x2 aabb000f0f0f"}},
    {"150 dots per inch doubles every dot",
     "␛*t150R␛*r1A␛*b1W\xf0␛*rB"_pcl,
     {"sheet", "D 0 187 16 2 8x1 f0"}},
    {"75 dots per inch unless told", "␛*r1A␛*b1W\xf0␛*rB"_pcl, {"sheet", "D 0 187 32 4 8x1 f0"}},
    {"started at the cursor",
     "␛*p100x0Y␛*t300R␛*r1A␛*b1W\x80␛*rB"_pcl,
     {"sheet", "D 100 150 8 1 8x1 80"}},
    {"started at the page's left edge",
     "␛*p100x0Y␛*t300R␛*r0A␛*b1W\x80␛*rB"_pcl,
     {"sheet", "D 0 150 8 1 8x1 80"}},
    {"the source width cuts the rows",
     "␛*r12S␛*r1A␛*b2W\xff\xff␛*rB"_pcl,
     {"sheet", "D 0 187 48 4 12x1 fff0"}},
    {"an offset moves down over rows",
     "␛*t300R␛*r1A␛*b1W\x80␛*b2Y␛*b1W\x80␛*rB"_pcl,
     {"sheet", "D 0 187 8 1 8x1 80", "D 0 190 8 1 8x1 80"}},
    {"rows move the cursor down",
     "␛*t300R␛*r1A␛*b1W\x80␛*b1W\x80␛*rBA"_pcl,
     {"sheet", "D 0 187 8 2 8x2 8080", "T 0 149 A 12"}},
    {"text ends raster graphics",
     "␛*t300R␛*r1A␛*b1W\x80␛*b1W\x80"
     "A"_pcl,
     {"sheet", "D 0 187 8 2 8x2 8080", "T 0 149 A 12"}},
    {"a line feed ends the image",
     "␛*t300R␛*r1A␛*b1W\x80\n␛*b1W\x80"_pcl,
     {"sheet", "D 0 187 8 1 8x1 80", "D 0 238 8 1 8x1 80"}},
    {"blank rows go with the band",
     "␛*t300R␛*r1A␛*b2W\x00\x00␛*b1W\x80␛*rB"_pcl,
     {"sheet", "D 0 187 16 2 16x2 00008000"}},
    {"only blank rows draw nothing", "␛*t300R␛*r1A␛*b2W\x00\x00␛*rB"_pcl, {}},
    {"a coding not read leaves its rows out",
     "␛*b5M␛*t300R␛*r1A␛*b2W\xff\xff␛*rBA"_pcl,
     {"sheet", "T 0 147 A 12"}},
    {"data cut short by the end of the file",
     "␛*t300R␛*r1A␛*b10W\xff"_pcl,
     {"sheet", "D 0 187 8 1 8x1 ff"}},
    {"a form feed ends the image and the page",
     "␛*t300R␛*r1A␛*b1W\x80\f␛*b1W\x80"_pcl,
     {"sheet", "D 0 187 8 1 8x1 80", "sheet", "D 0 187 8 1 8x1 80"}},
};

class PclRectangles : public ::testing::TestWithParam<Fixture> {};
TEST_P(PclRectangles, PrintAsTabled) { PrintsAsTabled(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, PclRectangles, ::testing::ValuesIn(kRectangles));

class PclRaster : public ::testing::TestWithParam<Fixture> {};
TEST_P(PclRaster, PrintAsTabled) { PrintsAsTabled(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, PclRaster, ::testing::ValuesIn(kRaster));

struct Shade {
    int percent;
    int dots; // black of every 64
};

// An 8 × 8 rectangle holds 64 dots, so counting set bits over its one image gives the black share
// directly.
class PclShades : public ::testing::TestWithParam<Shade> {};
TEST_P(PclShades, FillTheirShareOfDots)
{
    PclDoc d;
    const std::string bytes = "␛*c8a8b"_pcl + std::to_string(GetParam().percent) + "g2P";
    PclReader reader(d.doc, bytes);
    while (reader.Next())
        continue;
    ASSERT_EQ(d.canvas.ops.size(), 1u);
    int black = 0;
    for (uint8_t b : d.canvas.ops[0].dots.bits)
        black += std::popcount(b);
    EXPECT_EQ(black, GetParam().dots) << GetParam().percent << "%";
}
// 5 and 10 percent give the same count, as do 90 and 99, so shades come in steps.
INSTANTIATE_TEST_SUITE_P(Table, PclShades,
                         ::testing::Values(Shade{1, 2}, Shade{5, 7}, Shade{10, 7}, Shade{15, 13},
                                           Shade{30, 20}, Shade{50, 29}, Shade{70, 45},
                                           Shade{90, 58}, Shade{99, 58}));

TEST(PclRectangles, ARuleThinnerThanAPixelStillShows)
{
    // Even a one-dot rule on this coarser canvas must yield a 1 × 1 image rather than vanish.
    PclDoc d(852, 0, 72);
    EXPECT_EQ(d.Print("␛*c1a1b0P"_pcl), (std::vector<std::string>{"sheet", "D 0 45 1 1 1x1 80"}));
}

} // namespace
