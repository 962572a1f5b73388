// Control characters, slot choice, tab stops, margins and line advance.

#include "engine/printdoc.h"

#include "recordingcanvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Point sizes in slot order, PICA first and BIG last; the tests index this array with Slot
// constants as plain integers.
constexpr int kSizes[kSlotCount] = {12, 10, 7, 6, 12, 24, 24};

// Gives every slot the Courier New face at its table size, so drawing has a face and a size
// without reading the settings.
void LoadDefaults(TxtDoc &doc)
{
    for (int i = 0; i < kSlotCount; ++i) {
        doc.slots[i].face = "Courier New";
        doc.slots[i].size = kSizes[i];
    }
}

// The index of the slot the document now draws with, found from where drawSlot points inside the
// slots array.
int SlotIndex(const TxtDoc &doc) { return int(doc.drawSlot - doc.slots); }

// Feeds each of the 256 byte values to a fresh document and checks that only the bytes listed
// below are controls, with exactly the listed effect. Style bytes XOR one mode bit, SO (14) clears
// every mode bit, bytes 29 to 31 set spacing index 0 to 2, tab moves to the next stop and CR
// returns to column 0. Every other byte, and each byte from 32 up, changes nothing.
TEST(ControlsTest, EveryByteAsControlOrText)
{
    struct Effect {
        uint8_t toggle = 0;
        int spacing = -1;
        bool reset = false, tab = false, cr = false;
    };
    Effect effects[32] = {};
    effects[1].toggle = 0x01;
    effects[2].toggle = 0x10;
    effects[3].toggle = 0x02;
    effects[4].toggle = 0x20;
    effects[9].tab = true;
    effects[13].cr = true;
    effects[14].reset = true;
    effects[15].toggle = 0x04;
    effects[16].toggle = 0x08;
    effects[19].toggle = 0x40;
    effects[29].spacing = 0;
    effects[30].spacing = 1;
    effects[31].spacing = 2;

    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        TxtDoc doc;
        doc.slots[Slot::PICA].metrics.tmAveCharWidth = 50;
        // 0x0B has some mode bits set and some clear, so the XOR check sees toggles in both
        // directions.
        doc.modeFlags = 0x0B;
        doc.spacingIndex = 3;
        // 130 lies between the stops at 0 and 400, so a tab goes to 400 with an average width of
        // 50.
        doc.x = 130;

        const Effect e = c < 32 ? effects[c] : Effect{};
        const bool control = e.toggle || e.spacing >= 0 || e.reset || e.tab || e.cr;
        EXPECT_EQ(IsControl(uint8_t(c)), control);
        EXPECT_EQ(doc.HandleControl(uint8_t(c)), control);
        EXPECT_EQ(doc.modeFlags, e.reset ? 0 : 0x0B ^ e.toggle);
        EXPECT_EQ(doc.spacingIndex, e.spacing >= 0 ? e.spacing : 3);
        EXPECT_EQ(doc.x, e.tab ? 400 : e.cr ? 0 : 130);
    }
}

// Stops lie every 8 average widths of PICA. With width 50 they fall at 400, 800, 1200, and a pen
// already on a stop moves to the next one (400 goes to 800). With width 60 the stops are 480
// apart, so 590 goes to 960.
TEST(ControlsTest, TabStopsEveryEightAverageWidthsOfPica)
{
    struct Case {
        int width, from, to;
    } cases[] = {
        {50, 0, 400},    {50, 175, 400}, {50, 399, 400}, {50, 400, 800},
        {50, 801, 1200}, {60, 590, 960}, {0, 175, 175}, // a face of size 0 has no width: no stops,
                                                        // the pen stays
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " from " + std::to_string(c.from));
        TxtDoc doc;
        doc.slots[Slot::PICA].metrics.tmAveCharWidth = c.width;
        // kSizeBits asks for BIG, and BIG's width of 999 would give other stops, so the results
        // show the stops come from PICA alone.
        doc.slots[Slot::BIG].metrics.tmAveCharWidth = 999; // the current style does not matter
        doc.modeFlags = kSizeBits;
        doc.x = c.from;
        EXPECT_TRUE(doc.HandleControl(9));
        EXPECT_EQ(doc.x, c.to);
    }
}

// One row: the control bytes fed in order, the slot SelectFont should report, and which single
// style the font should carry.
struct SlotCase {
    std::string controls;
    int requested;
    bool bold, italic, underline;
};

// 0x01 picks ELITE, 0x03 CONDENS, and both together NARROW. 0x0F picks WIDE, 0x10 HIGH, and both
// together BIG. A second identical byte cancels the first. At most one style shows, with underline
// ahead of italic and italic ahead of bold, and SO (0x0E) clears them all.
const SlotCase kSlotCases[] = {
    {"", Slot::PICA, false, false, false},
    {"\x01", Slot::ELITE, false, false, false},
    {"\x03", Slot::CONDENS, false, false, false},
    {"\x01\x03", Slot::NARROW, false, false, false},
    {"\x0f", Slot::WIDE, false, false, false},
    {"\x10", Slot::HIGH, false, false, false},
    {"\x0f\x10", Slot::BIG, false, false, false},
    {"\x0f\x10\x0f", Slot::HIGH, false, false, false},
    {"\x01\x0f", Slot::WIDE, false, false, false},      // size bits win
    {"\x01\x0f\x0f", Slot::ELITE, false, false, false}, // and ELITE shows again
    {"\x03\x10\x10", Slot::CONDENS, false, false, false},
    {"\x02", Slot::PICA, true, false, false},
    {"\x02\x04", Slot::PICA, false, true, false},     // italic before bold
    {"\x02\x04\x13", Slot::PICA, false, false, true}, // underline before both
    {"\x02\x13", Slot::PICA, false, false, true},
    {"\x02\x02", Slot::PICA, false, false, false},
    {"\x0f\x10\x02\x04\x01\x0e", Slot::PICA, false, false, false},
    {"\x03\x04", Slot::CONDENS, false, true, false},
};

// In font mode the reported slot is also the slot drawn with, and the canvas gets that slot's face
// and size with the requested style.
TEST(ControlsTest, SlotChoiceInFontMode)
{
    for (const SlotCase &c : kSlotCases) {
        SCOPED_TRACE(::testing::PrintToString(c.controls));
        RecordingCanvas canvas;
        TxtDoc doc;
        LoadDefaults(doc);
        doc.BeginDraw(&canvas);
        // Every byte in the table must be taken as a control, or the later checks would test the
        // wrong mode.
        for (char ch : c.controls)
            ASSERT_TRUE(doc.HandleControl(uint8_t(ch)));
        EXPECT_EQ(doc.SelectFont(), c.requested);
        EXPECT_EQ(SlotIndex(doc), c.requested);
        const Font expected{"Courier New", kSizes[c.requested], c.bold, c.italic, c.underline};
        EXPECT_EQ(canvas.CurrentFont(), expected);
    }
}

// In graphic mode (stretch 1) SelectFont still reports the requested slot, but drawing uses only
// PICA or BIG, and no font is ever made for ELITE through HIGH.
TEST(ControlsTest, GraphicModeDrawsWithPicaOrBigOnly)
{
    for (const SlotCase &c : kSlotCases) {
        SCOPED_TRACE(::testing::PrintToString(c.controls));
        RecordingCanvas canvas;
        TxtDoc doc;
        LoadDefaults(doc);
        doc.stretch = 1;
        doc.BeginDraw(&canvas);
        for (char ch : c.controls)
            doc.HandleControl(uint8_t(ch));
        EXPECT_EQ(doc.SelectFont(), c.requested);
        // HIGH and BIG draw with BIG and the rest with PICA; for example WIDE (4) draws with PICA
        // at 12 points.
        const int draw = c.requested >= Slot::HIGH ? Slot::BIG : Slot::PICA;
        EXPECT_EQ(SlotIndex(doc), draw);
        const Font expected{"Courier New", kSizes[draw], c.bold, c.italic, c.underline};
        EXPECT_EQ(canvas.CurrentFont(), expected);
        for (int slot = Slot::ELITE; slot <= Slot::HIGH; ++slot)
            EXPECT_EQ(doc.slots[slot].font, nullptr) << slot;
    }
}

// "PICA=Arial" in the INI file gives a size of 0; drawn at that size the text
// would vanish.
TEST(ControlsTest, StylesWithoutASizeUseTheirDefaultSize)
{
    // Control strings that request slots 0 to 6 in order, matching the table above.
    const char *const styles[kSlotCount] = {"",     "\x01", "\x03",    "\x01\x03",
                                            "\x0f", "\x10", "\x0f\x10"};
    for (int stretch : {0, 1}) {
        // Both a zero and a negative size fall back to the slot's default size from kSizes.
        for (int size : {0, -12}) {
            for (int requested = 0; requested < kSlotCount; ++requested) {
                SCOPED_TRACE("stretch " + std::to_string(stretch) + ", size " + std::to_string(size)
                             + ", style " + std::to_string(requested));
                RecordingCanvas canvas;
                TxtDoc doc;
                for (FontSlot &slot : doc.slots) {
                    slot.face = "Arial";
                    slot.size = size;
                }
                doc.stretch = stretch;
                doc.BeginDraw(&canvas);
                for (const char *c = styles[requested]; *c; ++c)
                    doc.HandleControl(uint8_t(*c));
                doc.SelectFont();
                // In font mode the requested slot draws itself. In graphic mode it is mapped to
                // PICA or BIG as in the test above.
                const int draw = stretch == 0              ? requested
                                 : requested >= Slot::HIGH ? Slot::BIG
                                                           : Slot::PICA;
                EXPECT_EQ(canvas.CurrentFont(), (Font{"Arial", kSizes[draw]}));
                // PICA's metrics are those of Arial at 12 points on the default canvas, which this
                // checks as 600 by 600.
                EXPECT_EQ(doc.slots[Slot::PICA].metrics,
                          RecordingCanvas::MetricsFor(Font{"Arial", 12}, 600, 600));
                // Only the font made for drawing uses the default; the stored size stays 0 or -12.
                EXPECT_EQ(doc.slots[draw].size, size) << "the setting itself stays";
            }
        }
    }
}

// A font is made once per slot and then reused. A later face change takes effect only after
// FreeFonts, and the metrics kept from the first font stay until a new font replaces them.
TEST(ControlsTest, FontsAreMadeOnceWithTheirMetrics)
{
    RecordingCanvas canvas(600, 300);
    TxtDoc doc;
    LoadDefaults(doc);
    doc.BeginDraw(&canvas);
    // kSizeBits requests BIG; the bold bit must end up in the made font.
    doc.modeFlags = kSizeBits | kBold;
    doc.SelectFont();
    ASSERT_NE(doc.slots[Slot::BIG].font, nullptr);
    // Kept so the second SelectFont can be shown to reuse the very same font object.
    const Font *made = doc.slots[Slot::BIG].font.get();
    EXPECT_EQ(doc.slots[Slot::BIG].metrics,
              RecordingCanvas::MetricsFor(Font{"Courier New", 24}, 600, 300));

    // A face changed after the font was made only shows once the fonts are freed.
    doc.slots[Slot::BIG].face = "Tall";
    doc.modeFlags = kSizeBits;
    doc.SelectFont();
    EXPECT_EQ(doc.slots[Slot::BIG].font.get(), made);
    EXPECT_EQ(canvas.CurrentFont().name, "Courier New");

    doc.FreeFonts();
    for (const FontSlot &slot : doc.slots)
        EXPECT_EQ(slot.font, nullptr);
    // 24 points at 300 dots per inch vertically is 24 / 72 × 300 = 100 pixels, the height measured
    // before the fonts were freed.
    EXPECT_EQ(doc.slots[Slot::BIG].metrics.tmHeight, 100) << "metrics stay after FreeFonts";
    doc.SelectFont();
    EXPECT_EQ(canvas.CurrentFont().name, "Tall");
    EXPECT_EQ(doc.slots[Slot::BIG].metrics,
              RecordingCanvas::MetricsFor(Font{"Tall", 24}, 600, 300));
}

// Offsets in millimetres become device pixels with truncation. 25 mm at 600 dpi is 590.55, giving
// 590, and 10 mm at 300 dpi is 118.1, giving 118. 99 mm at 96 dpi is 374.17, giving 374, and -5 mm
// gives -118. The INT_MAX and INT_MIN rows expect the input back unchanged, so scaling must not
// wrap around.
TEST(ControlsTest, MarginsInDevicePixels)
{
    struct Case {
        int dpiX, dpiY, offsetX, offsetY, leftPx, topPx;
    } cases[] = {
        {600, 600, 25, 10, 590, 236},
        {600, 300, 25, 10, 590, 118},
        {1200, 1200, 0, 0, 0, 0},
        {96, 96, 99, 99, 374, 374},
        {600, 600, -5, 1, -118, 23},                    // truncated toward zero
        {600, 600, INT_MAX, INT_MIN, INT_MAX, INT_MIN}, // unchecked INI values do not overflow
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.offsetX) + "," + std::to_string(c.offsetY) + " at "
                     + std::to_string(c.dpiX) + "x" + std::to_string(c.dpiY));
        RecordingCanvas canvas(c.dpiX, c.dpiY);
        TxtDoc doc;
        LoadDefaults(doc);
        doc.offsetX = c.offsetX;
        doc.offsetY = c.offsetY;
        // BeginDraw returns 0 for every row here.
        EXPECT_EQ(doc.BeginDraw(&canvas), 0);
        EXPECT_EQ(doc.leftPx, c.leftPx);
        EXPECT_EQ(doc.topPx, c.topPx);
    }
}

// Margins are worked out only when PICA's font is made while PICA is the requested slot. A later
// offset change therefore needs FreeFonts and a new BeginDraw to show.
TEST(ControlsTest, MarginsChangeOnlyWhenPicaIsMadeForPica)
{
    RecordingCanvas canvas;
    TxtDoc doc;
    LoadDefaults(doc);
    doc.offsetX = 25;
    doc.BeginDraw(&canvas);
    ASSERT_EQ(doc.leftPx, 590);

    doc.offsetX = 50;
    doc.SelectFont();
    // No new font is made, so the new offset is not applied yet.
    EXPECT_EQ(doc.leftPx, 590) << "the font already exists";

    // Graphic mode makes PICA's font for WIDE: no margins then.
    doc.FreeFonts();
    doc.stretch = 1;
    // In graphic mode WIDE draws with PICA's font, so that font gets made, but the margins stay at
    // 590 because PICA was not requested.
    doc.modeFlags = kWide;
    doc.SelectFont();
    EXPECT_NE(doc.slots[Slot::PICA].font, nullptr);
    EXPECT_EQ(doc.leftPx, 590);

    doc.FreeFonts();
    doc.BeginDraw(&canvas);
    // 50 mm at 600 dpi is 1181.1, so 1181 once PICA is made again for PICA.
    EXPECT_EQ(doc.leftPx, 1181);
}

// BeginDraw on another canvas switches to that canvas, returns the pen to 0,0 and clears the mode
// bits. It then selects PICA on the new canvas, but keeps the line spacing index.
TEST(ControlsTest, BeginDrawResetsPositionAndStyleButNotSpacing)
{
    RecordingCanvas first, second;
    TxtDoc doc;
    LoadDefaults(doc);
    doc.BeginDraw(&first);
    doc.x = 77;
    doc.y = 88;
    doc.modeFlags = kSizeBits | kUnderline;
    doc.spacingIndex = 2;
    EXPECT_EQ(doc.BeginDraw(&second), 0);
    EXPECT_EQ(doc.canvas, &second);
    EXPECT_EQ(doc.x, 0);
    EXPECT_EQ(doc.y, 0);
    EXPECT_EQ(doc.modeFlags, 0);
    EXPECT_EQ(doc.spacingIndex, 2);
    EXPECT_EQ(second.CurrentFont(), (Font{"Courier New", 12}));
}

// NextLine always returns the pen to x 0. With reset it sets y to 0; otherwise it adds one line at
// the spacing index to y. On 600 dpi that is 100 pixels for index 0 or 3, 75 for index 1 and 150
// for index 2. The result tells whether the new line still fits: on a 6600-pixel page, 6400 fits
// and 6500 does not. A 236-pixel top margin moves that limit so 6200 fits and 6300 does not, and a
// page height of 0 never fits.
TEST(ControlsTest, LineAdvance)
{
    struct Case {
        const char *name;
        uint8_t spacing;
        int topPx, pageHeight, y, reset, yAfter;
        bool fits;
    } cases[] = {
        {"reset", 0, 0, 6600, 3000, 1, 0, true},
        {"to 6400", 0, 0, 6600, 6300, 0, 6400, true},
        {"to 6500", 0, 0, 6600, 6400, 0, 6500, false},
        {"8 lpi", 1, 0, 6600, 0, 0, 75, true},
        {"4 lpi", 2, 0, 6600, 0, 0, 150, true},
        {"index 3 is 6 lpi", 3, 0, 6600, 0, 0, 100, true},
        {"high bits ignored", 0xFD, 0, 6600, 0, 0, 75, true},
        {"top margin counts", 0, 236, 6600, 6100, 0, 6200, true},
        {"top margin counts, full", 0, 236, 6600, 6200, 0, 6300, false},
        {"preview has no page", 0, 0, 0, 0, 1, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingCanvas canvas(600, 600);
        TxtDoc doc;
        doc.canvas = &canvas;
        doc.spacingIndex = c.spacing;
        doc.topPx = c.topPx;
        doc.pageHeight = c.pageHeight;
        doc.y = c.y;
        doc.x = 500;
        EXPECT_EQ(doc.NextLine(c.reset), c.fits);
        EXPECT_EQ(doc.y, c.yAfter);
        EXPECT_EQ(doc.x, 0);
    }
}

// Bytes 29, 30 and 31 select 6, 8 and 4 lines per inch, which are 100, 75 and 150 pixels at 600
// dpi. SO clears the style bits but leaves the spacing, so the next advance is the same step
// again.
TEST(ControlsTest, SpacingCharactersSetTheNextAdvance)
{
    const struct {
        uint8_t c;
        int step;
    } cases[] = {{29, 100}, {30, 75}, {31, 150}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.c));
        RecordingCanvas canvas(600, 600);
        TxtDoc doc;
        LoadDefaults(doc);
        doc.BeginDraw(&canvas);
        doc.spacingIndex = 3;
        doc.HandleControl(c.c);
        doc.NextLine(0);
        EXPECT_EQ(doc.y, c.step);
        doc.HandleControl(14); // SO leaves the spacing
        doc.NextLine(0);
        EXPECT_EQ(doc.y, 2 * c.step);
    }
}

} // namespace
