// The PCL reader's page format and cursor: paper size and orientation, page
// and text length, margins, line spacing and motion indexes, line ends and
// wrapping, and every way of moving the cursor.

#include "test_pclsupport.h"

#include <gtest/gtest.h>

using namespace std::string_literals;
using namespace pcltest;

namespace {

// Line feeds only. With nothing drawn before them the column stays 0, and each one moves the text
// down one 50-pixel line, so 60 of them put the next text at y 147 + 3000 = 3147.
std::string Lines(int count) { return std::string(std::size_t(count), '\n'); }

// Page format cases, each drawn on a fresh PclDoc and compared in order. The numbers follow the
// header's grid. At 8 lines per inch B lands 38 pixels lower (185). A motion index of 12/48 inch
// is 75 pixels (222) and a half line feed is 25 (172). A top margin of two lines (100 pixels) or
// of none lifts the first line by 50 or 150, to 97 and -3. Columns are 30 pixels apart, so column
// 79 is at 2370 and column 108 at 3240. An empty list means nothing was drawn and no sheet was
// logged.
const Fixture kPage[] = {
    {"line feed keeps the column", "AB\nC"s, {"sheet", "T 0 147 AB 12", "T 60 197 C 12"}},
    {"carriage return and line feed", "AB\r\nC"s, {"sheet", "T 0 147 AB 12", "T 0 197 C 12"}},
    {"line termination 1 makes CR a new line",
     "␛&k1GA\rB"_pcl,
     {"sheet", "T 0 147 A 12", "T 0 197 B 12"}},
    {"line termination 2 makes LF a new line",
     "␛&k2GA\nB"_pcl,
     {"sheet", "T 0 147 A 12", "T 0 197 B 12"}},
    {"eight lines per inch", "␛&l8DA\nB"_pcl, {"sheet", "T 0 147 A 12", "T 30 185 B 12"}},
    {"motion index of 12/48 inch", "␛&l12CA\nB"_pcl, {"sheet", "T 0 147 A 12", "T 30 222 B 12"}},
    {"half line feed", "A␛=B"_pcl, {"sheet", "T 0 147 A 12", "T 30 172 B 12"}},
    {"top margin of two lines", "␛&l2EA"_pcl, {"sheet", "T 0 97 A 12"}},
    {"top margin none", "␛&l0EA"_pcl, {"sheet", "T 0 -3 A 12"}},
    {"text length ends the page with the perforation skip",
     "␛&l2FA\nB\nC"_pcl,
     {"sheet", "T 0 147 A 12", "T 30 197 B 12", "sheet", "T 60 147 C 12"}},
    {"without the skip text runs on below the text length",
     "␛&l0L␛&l2FA\nB\nC"_pcl,
     {"sheet", "T 0 147 A 12", "T 30 197 B 12", "T 60 247 C 12"}},
    {"page length of ten lines holds four",
     "␛&l10PA\r\nB\r\nC\r\nD\r\nE"_pcl,
     {"sheet", "T 0 147 A 12", "T 0 197 B 12", "T 0 247 C 12", "T 0 297 D 12", "sheet",
      "T 0 147 E 12"}},
    {"A4 holds 64 lines", Lines(60) + "X", {"sheet", "T 0 3147 X 12"}},
    {"letter holds 60 lines", "␛&l2A"_pcl + Lines(60) + "X", {"sheet", "sheet", "T 0 147 X 12"}},
    {"landscape A4 holds 43 lines",
     "␛&l1O"_pcl + Lines(43) + "X",
     {"sheet", "sheet", "T 0 147 X 12 turned"}},
    {"landscape is wider", "␛&l1O␛&a100CX"_pcl, {"sheet", "T 3000 147 X 12 turned"}},
    {"a landscape page, then an upright one",
     "␛&l1OA␛&l0OB"_pcl,
     {"sheet", "T 0 147 A 12 turned", "sheet", "T 0 147 B 12"}},
    {"upright the same column lies past the page", "␛&a100CX"_pcl, {}},
    {"A4 has no column 79", "␛&a79CX"_pcl, {}},
    {"a page length of 66 lines chooses Letter, which is wider",
     "␛&l66P␛&a79CX"_pcl,
     {"sheet", "T 2370 147 X 12"}},
    {"a page length of 70 lines keeps A4, which has no column 79", "␛&l70P␛&a79CX"_pcl, {}},
    {"a landscape page length of 51 lines chooses Letter, which is shorter",
     "␛&l1O␛&l51P␛&a108CX"_pcl,
     {}},
    {"on landscape A4 column 108 prints", "␛&l1O␛&a108CX"_pcl, {"sheet", "T 3240 147 X 12 turned"}},
    {"reversed portrait has no column 79 either", "␛&l2O␛&a79CX"_pcl, {}},
    {"reversed portrait holds what portrait does",
     "␛&l2OX"_pcl,
     {"sheet", "T 0 147 X 12 reversed"}},
    {"reversed landscape is as wide as landscape",
     "␛&l3O␛&a108CX"_pcl,
     {"sheet", "T 3240 147 X 12 turned reversed"}},
    {"after a reversed page an upright one",
     "␛&l3OA␛&l0OB"_pcl,
     {"sheet", "T 0 147 A 12 turned reversed", "sheet", "T 0 147 B 12"}},
    {"a new page size ends the page",
     "A␛&l26AB"_pcl,
     {"sheet", "T 0 147 A 12", "sheet", "T 0 147 B 12"}},
    {"left margin", "␛&a5LA\r\nB"_pcl, {"sheet", "T 150 147 A 12", "T 150 197 B 12"}},
    {"margins cleared", "␛&a5L␛9\rA"_pcl, {"sheet", "T 0 147 A 12"}},
    {"wrap at the right margin",
     "␛&s0C␛&a4MABCDEFG"_pcl,
     {"sheet", "T 0 147 ABCDE 12", "T 0 197 FG 12"}},
    {"without wrap text runs past the right margin",
     "␛&a4MABCDEFG"_pcl,
     {"sheet", "T 0 147 ABCDEFG 12"}},
    {"text past the page's edge is dropped", "␛&a76CABCD"_pcl, {"sheet", "T 2280 147 A 12"}},
    {"motion index spaces the characters",
     "␛&k6HAB"_pcl,
     {"sheet", "T 0 147 A 12", "T 15 147 B 12"}},
    {"motion index sets the columns", "␛&k6H␛&a10CA"_pcl, {"sheet", "T 150 147 A 12"}},
    {"tab to every eighth column", "A\tB"_pcl, {"sheet", "T 0 147 A 12", "T 240 147 B 12"}},
    {"backspace", "AB\bC"_pcl, {"sheet", "T 0 147 AB 12", "T 30 147 C 12"}},
    {"paper source 0 ends a page with something on it",
     "␛&l0H␛&l0HA␛&l0HB␛&l0H"_pcl,
     {"sheet", "T 0 147 A 12", "sheet", "T 0 147 B 12"}},
    {"copies, duplex, paper source and bin change nothing drawn; copies, duplex and "
     "paper source are job options",
     "␛&l2X␛&l1S␛&l4H␛&l1GA"_pcl,
     {"option copies=2", "option sides=two-sided-long-edge", "option media-source=bottom", "sheet",
      "T 0 147 A 12"}},
    {"the job's paper source is the first the file names",
     "␛&l1HA␛&l0H␛&l2HB"_pcl,
     {"option media-source=main", "sheet", "T 0 147 A 12", "sheet", "T 0 147 B 12"}},
    {"paper sources without a meaning are no options",
     "␛&l9H␛&l1000HA"_pcl,
     {"sheet", "T 0 147 A 12"}},
    {"simplex and two-sided along the short edge",
     "␛&l0S␛&l2S"_pcl,
     {"option sides=one-sided", "option sides=two-sided-short-edge"}},
    {"copies and duplex out of range are no options",
     "␛&l0X␛&l1000X␛&l3SA"_pcl,
     {"sheet", "T 0 147 A 12"}},
};

// Cursor cases. Vertical moves in decipoints, dots and registration set the base line below the
// 150-pixel top margin, and text is drawn 40 pixels above it. 360 decipoints is half an inch,
// giving 150 + 150 - 40 = 260; 600 dots give 150 + 600 - 40 = 710; a base line pushed up to the
// page top leaves text at -40. Rows are 50 pixels apart, so row 3 lies at 297. 720 decipoints or
// 300 dots make one inch, which is 300 pixels; with a unit of 1/600 inch, 600 units also make 300
// pixels.
const Fixture kCursor[] = {
    {"row", "␛&a3RA"_pcl, {"sheet", "T 0 297 A 12"}},
    {"row relative", "A␛&a+2RB"_pcl, {"sheet", "T 0 147 A 12", "T 30 247 B 12"}},
    {"row up", "␛&a4RA␛&a-1RB"_pcl, {"sheet", "T 0 347 A 12", "T 30 297 B 12"}},
    {"column", "␛&a10CA"_pcl, {"sheet", "T 300 147 A 12"}},
    {"decipoints", "␛&a720H␛&a360VA"_pcl, {"sheet", "T 300 260 A 12"}},
    {"decipoints relative", "A␛&a+72HB"_pcl, {"sheet", "T 0 147 A 12", "T 60 147 B 12"}},
    {"dots", "␛*p300x600YA"_pcl, {"sheet", "T 300 710 A 12"}},
    {"dots relative", "␛*p+30X␛*p-10YA"_pcl, {"sheet", "T 30 137 A 12"}},
    {"dots of a unit of 1/600 inch", "␛&u600D␛*p600XA"_pcl, {"sheet", "T 300 147 A 12"}},
    {"push and pop", "␛&a10C␛&f0SA␛&a20R␛&f1SB"_pcl, {"sheet", "T 300 147 A 12", "T 300 147 B 12"}},
    {"pop without push", "A␛&f1SB"_pcl, {"sheet", "T 0 147 AB 12"}},
    {"moves stop at the page's edges", "␛*p-100X␛*p-9999YA"_pcl, {"sheet", "T 0 -40 A 12"}},
    {"the logical page moved by registration", "␛&l720u360ZA"_pcl, {"sheet", "T 300 297 A 12"}},
};

// Each row of kPage becomes its own test case, and the support header's PrintTo names that case by
// the fixture's name in failure output.
class PclPage : public ::testing::TestWithParam<Fixture> {};
TEST_P(PclPage, PrintsAsTabled) { PrintsAsTabled(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, PclPage, ::testing::ValuesIn(kPage));

// Same as the page suite, over the cursor table.
class PclCursor : public ::testing::TestWithParam<Fixture> {};
TEST_P(PclCursor, PrintsAsTabled) { PrintsAsTabled(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, PclCursor, ::testing::ValuesIn(kCursor));

// The settings' offsets shift every position. 10 mm at 300 dots per inch is 118 pixels to the
// right (118.1 truncated) and 5 mm is 59 pixels down, so the first line moves from 0,147 to
// 118,206.
TEST(PclPage, ThePositionsFollowTheMarginsOfTheSettings)
{
    PclDoc d;
    // The constructor has already made the fonts with zero offsets, and margins are worked out
    // only when PICA's font is made. So the fonts are freed and drawing begun again before
    // printing, or the offsets would have no effect.
    d.doc.offsetX = 10;
    d.doc.offsetY = 5;
    d.doc.FreeFonts();
    d.doc.BeginDraw(&d.canvas);
    // Clears the canvas's recorded operations, as the constructor does, so the log starts with
    // what the reader draws.
    d.canvas.ops.clear();
    // 10 and 5 mm at 300 dots per inch.
    EXPECT_EQ(d.Print("A"), (std::vector<std::string>{"sheet", "T 118 206 A 12"}));
}

} // namespace
