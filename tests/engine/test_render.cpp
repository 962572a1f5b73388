// The line renderer on a recording canvas: runs, positions and widths in font
// mode and graphic mode, baselines and code page translation.

#include "engine/printdoc.h"

#include "recordingcanvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Tests TxtDoc's line rendering on a canvas that records draw operations instead of painting. Doc
// fills every font slot with Courier New at the sizes here, indexed by slot, so expected fonts
// read 12 for PICA and 24 for BIG. BeginDraw attaches the canvas, and Render passes one piece of a
// line to RenderLine. Runs turns the recorded operations back into text with a box: text output in
// font mode (stretch 0), measured text stretched from a bitmap in graphic mode (stretch 1).
// Control bytes change style, spacing and font between runs and carry into later lines.
constexpr int kSizes[kSlotCount] = {12, 10, 7, 6, 12, 24, 24};

// Records what each measurement was asked for; optionally every text measures
// a fixed width, as a real face at some size would for some run.
class MeasuringCanvas : public RecordingCanvas {
public:
    using RecordingCanvas::RecordingCanvas;
    // Records the text and the current font before measuring. When fixedWidth is set it replaces
    // the width but keeps the base height, so stretch results become simple numbers: a measured
    // 1000 at 75 columns becomes 937.
    QSize TextExtent(std::string_view cp852) override
    {
        measured.emplace_back(cp852);
        measuredWith.push_back(CurrentFont());
        const QSize size = RecordingCanvas::TextExtent(cp852);
        return fixedWidth ? QSize(fixedWidth, size.height()) : size;
    }
    std::vector<std::string> measured;
    std::vector<Font> measuredWith;
    int fixedWidth = 0;
};

// Both kinds of draw become this one shape, so font mode and graphic mode can be checked against
// one expected list.
struct DrawnRun {
    std::string text; // as drawn (code page 852)
    QRect rect;       // where it landed: TextOut cell box or stretch target
    bool stretched = false;
    Font font; // the font that formed the glyphs
    bool operator==(const DrawnRun &) const = default;
};

std::ostream &operator<<(std::ostream &os, const DrawnRun &r)
{
    return os << (r.stretched ? "stretch " : "text ") << r.text.size() << " bytes at ("
              << r.rect.x() << "," << r.rect.y() << ") " << r.rect.width() << "x"
              << r.rect.height();
}

// The runs a canvas received, leaving out the draws into the empty rectangle.
std::vector<DrawnRun> Runs(const RecordingCanvas &canvas, int dpiX = 600, int dpiY = 600)
{
    std::vector<DrawnRun> runs;
    for (const DrawOp &op : canvas.ops) {
        if (op.kind == DrawOp::Text) {
            // A text operation records only its origin, so the box is rebuilt from the canvas's
            // metrics: "abc" in PICA at 600 dpi is 3 × 60 wide and 100 high.
            const TextMetrics m = RecordingCanvas::MetricsFor(op.font, dpiX, dpiY);
            runs.push_back({op.text,
                            QRect(op.x, op.y, int(op.text.size()) * m.tmAveCharWidth, m.tmHeight),
                            false, op.font});
        } else if (op.rect != QRect(0, 0, 0, 0)) {
            // A stretch keeps its target rectangle together with the text and font that were drawn
            // into the bitmap.
            runs.push_back({op.bitmapText, op.rect, true, op.bitmapFont});
        }
    }
    return runs;
}

struct Doc {
    // stretch 0 renders in font mode and 1 in graphic mode; the canvas is built at the given
    // resolutions, which the metrics in Runs must match.
    explicit Doc(int stretch = 0, int dpiX = 600, int dpiY = 600) : canvas(dpiX, dpiY)
    {
        for (int i = 0; i < kSlotCount; ++i) {
            doc.slots[i].face = "Courier New";
            doc.slots[i].size = kSizes[i];
        }
        doc.stretch = stretch;
        doc.pageHeight = 6600;
    }
    void Begin() { doc.BeginDraw(&canvas); }
    // RenderLine must succeed and consume the whole piece, leaving line empty.
    void Render(const std::string &line)
    {
        doc.line = line;
        EXPECT_TRUE(doc.RenderLine());
        EXPECT_TRUE(doc.line.empty());
    }
    MeasuringCanvas canvas;
    TxtDoc doc;
};

// An empty line must record no operation, cause no font change and leave the pen where it was set.
TEST(RenderTest, EmptyLineDrawsAndChangesNothing)
{
    for (int stretch : {0, 1}) {
        Doc d(stretch);
        d.Begin();
        d.doc.x = 33;
        const int fontChanges = d.canvas.fontChanges;
        d.Render("");
        EXPECT_TRUE(d.canvas.ops.empty());
        EXPECT_EQ(d.canvas.fontChanges, fontChanges);
        EXPECT_EQ(d.doc.x, 33);
    }
}

// Controls alone draw nothing but still set the flags, the spacing and the canvas font: here wide,
// bold and ELITE with spacing 1, on a 12-point bold face.
TEST(RenderTest, LineOfControlsOnlyLeavesTheStateAndFont)
{
    for (int stretch : {0, 1}) {
        Doc d(stretch);
        d.Begin();
        d.Render("\x0f\x02\x1e\x01");
        EXPECT_TRUE(d.canvas.ops.empty());
        EXPECT_EQ(d.doc.modeFlags, kWide | kBold | kElite);
        EXPECT_EQ(d.doc.spacingIndex, 1);
        EXPECT_EQ(d.canvas.CurrentFont(), (Font{"Courier New", 12, true}));
    }
}

TEST(RenderTest, RunsAreCutAtMostAt79OrAt9UnderASizeBit)
{
    struct Case {
        const char *name;
        std::string prefix;
        int stretch;
        std::vector<int> lengths;
    };
    // 200 bytes cut at 79 give 79 + 79 + 42; under WIDE or HIGH they are cut at 9, giving 22 runs
    // of 9 and one of 2.
    const std::vector<int> wide(22, 9);
    std::vector<int> nines = wide;
    nines.push_back(2);
    const Case cases[] = {
        {"PICA", "", 0, {79, 79, 42}},
        {"ELITE", "\x01", 0, {79, 79, 42}},
        {"WIDE", "\x0f", 0, nines},
        {"HIGH", "\x10", 0, nines},
        {"PICA graphic", "", 1, {79, 79, 42}},
        {"CONDENS graphic", "\x03", 1, {79, 79, 42}},
        {"BIG graphic", "\x0f\x10", 1, nines},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Doc d(c.stretch);
        d.Begin();
        d.Render(c.prefix + std::string(200, 'x'));
        const std::vector<DrawnRun> runs = Runs(d.canvas);
        ASSERT_EQ(runs.size(), c.lengths.size());
        int left = 0;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(int(runs[i].text.size()), c.lengths[i]);
            // Each run must start where the previous one ended, and the pen must end at the right
            // edge of the last run.
            EXPECT_EQ(runs[i].rect.left(), left) << "edge to edge";
            left = runs[i].rect.left() + runs[i].rect.width();
        }
        EXPECT_EQ(d.doc.x, left);
    }
}

TEST(RenderTest, RunsStartAtTheMarginsAndFollowThePen)
{
    Doc d;
    d.doc.offsetX = 25;
    d.doc.offsetY = 10;
    d.Begin();
    d.Render("abc\tdef\rX\x01yz\x0e");
    d.doc.NextLine(0);
    d.Render("q\r\n");
    const std::vector<DrawnRun> runs = Runs(d.canvas);
    // The expected boxes start at 590, 236 for these offsets, while doc.x counts from the margin:
    // after "X" and "yz" a CR puts it back to 0.
    const Font pica{"Courier New", 12}, elite{"Courier New", 10};
    const std::vector<DrawnRun> expected = {
        {"abc", QRect(590, 236, 180, 100), false, pica},
        {"def", QRect(590 + 480, 236, 180, 100), false, pica}, // next tab stop: 8 cells of 60
        {"X", QRect(590, 236, 60, 100), false, pica},          // CR: back over what stands there
        {"yz", QRect(650, 236 + 80 - 66, 98, 83), false, elite},
        {"q", QRect(590, 336, 60, 100), false, pica},
        {"\n", QRect(590, 336, 60, 100), false, pica}, // LF inside a line is text
    };
    EXPECT_EQ(runs, expected);
    EXPECT_EQ(d.doc.x, 60) << "the CR left the pen at the margin before the LF";
}

// These bytes below 32 are not controls, so all of them are drawn unchanged in a single run.
TEST(RenderTest, TextBytesBelow32AreDrawn)
{
    const std::string text = "\0\x05\x06\x07\x08\x0b\x11\x12\x14\x15\x16\x17\x18\x19\x1b\x1c"s;
    Doc d;
    d.Begin();
    d.Render(text);
    const std::vector<DrawnRun> runs = Runs(d.canvas);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, text);
}

// Bold and wide set on the first line still hold on the second line, which starts one 100-pixel
// PICA line lower.
TEST(RenderTest, StateCarriesIntoTheNextLine)
{
    Doc d;
    d.Begin();
    d.Render("\x02\x0f"
             "ab");
    d.doc.NextLine(0);
    d.Render("cd");
    const std::vector<DrawnRun> runs = Runs(d.canvas);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].font, (Font{"Courier New", 12, true}));
    EXPECT_EQ(runs[1].rect.top(), 100);
}

TEST(RenderTest, TallerStylesShareTheBaseline)
{
    struct Case {
        const char *name;
        std::string bigFace;
        int stretch;
        int shift; // top of the BIG run relative to y
    } cases[] = {
        // PICA baseline 0 + 100 - 20 = 80; BIG 0 + 200 - 40 = 160.
        {"font mode", "Courier New", 0, -80},
        {"graphic mode", "Courier New", 1, -80},
        // An external leading of 20 lowers BIG's baseline within its box.
        {"external leading", "Tall", 0, -100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Doc d(c.stretch);
        d.doc.slots[Slot::BIG].face = c.bigFace;
        d.doc.offsetY = 10;
        d.Begin();
        d.doc.NextLine(0);
        d.Render("ab\x0f\x10"
                 "CD");
        const std::vector<DrawnRun> runs = Runs(d.canvas);
        ASSERT_EQ(runs.size(), 2u);
        // NextLine moved y down one 100-pixel line; the BIG run's top moves by the case's shift so
        // the baselines stay level.
        EXPECT_EQ(runs[0].rect.top(), 236 + 100);
        EXPECT_EQ(runs[1].rect.top(), 236 + 100 + c.shift);
        EXPECT_EQ(runs[0].rect.top() + 80,
                  runs[1].rect.top() + 200 - 40 + (c.bigFace == "Tall" ? 20 : 0));
    }
}

TEST(RenderTest, GraphicModeStretchesToTheStyleAndLineWidth)
{
    struct Case {
        const char *name;
        std::string controls;
        int condens17, lineSize;
        bool stretched;
        int width, height, drawSlot;
    } cases[] = {
        {"PICA at 80", "", 0, 80, false, 1000, 100, Slot::PICA},
        {"PICA at 75", "", 0, 75, true, 937, 100, Slot::PICA},
        {"ELITE", "\x01", 0, 80, true, 833, 100, Slot::PICA},
        {"CONDENS 16.6", "\x03", 0, 80, true, 599, 100, Slot::PICA},
        {"CONDENS 17", "\x03", 1, 80, true, 588, 100, Slot::PICA},
        {"NARROW", "\x01\x03", 0, 80, true, 500, 100, Slot::PICA},
        {"WIDE", "\x0f", 0, 80, true, 2000, 100, Slot::PICA},
        {"HIGH", "\x10", 0, 80, true, 500, 200, Slot::BIG},
        {"BIG", "\x0f\x10", 0, 80, true, 1000, 200, Slot::BIG},
        {"ELITE at 75", "\x01", 0, 75, true, 781, 100, Slot::PICA},
        {"CONDENS 16.6 at 75", "\x03", 0, 75, true, 562, 100, Slot::PICA},
        {"WIDE at 76", "\x0f", 1, 76, true, 1900, 100, Slot::PICA},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Doc d(1, 600, 300);
        d.canvas.fixedWidth = 1000;
        d.doc.condens17 = c.condens17;
        d.doc.lineSize = c.lineSize;
        d.Begin();
        d.doc.NextLine(0); // off the first line, so each run is drawn once
        d.Render(c.controls + "abc");
        ASSERT_EQ(d.canvas.ops.size(), 1u);
        const DrawOp &op = d.canvas.ops[0];
        const Font drawFont{"Courier New", kSizes[c.drawSlot]};
        EXPECT_EQ(d.canvas.measuredWith.back(), drawFont);
        if (!c.stretched) {
            EXPECT_EQ(op.kind, DrawOp::Text);
            EXPECT_EQ(d.doc.x, 1000);
            continue;
        }
        ASSERT_EQ(op.kind, DrawOp::Stretch);
        EXPECT_EQ(op.rect.width(), c.width);
        EXPECT_EQ(op.rect.height(), c.height / 2); // 300 dpi down
        EXPECT_EQ(op.bitmapSize, QSize(1000, c.height / 2));
        EXPECT_EQ(op.bitmapDpi, 300) << "the smaller of the two resolutions";
        EXPECT_EQ(op.bitmapFont, drawFont);
        EXPECT_EQ(op.bitmapText, "abc");
        EXPECT_EQ(d.doc.x, c.width);
    }
}

// A PICA cell is 60 pixels at 600 dpi: runs of 79 cells start at 0, 4740, 9480.
TEST(RenderTest, TextStartingPastTheRightEdgeIsNotDrawn)
{
    struct Case {
        const char *name;
        int stretch, lineSize, pageWidth;
        std::string line;
        std::vector<int> lefts; // of the runs drawn
        int x;                  // where the pen ends
    } cases[] = {
        {"no right edge", 0, 80, 0, std::string(200, 'x'), {0, 4740, 9480}, 9480 + 42 * 60},
        {"third run past the edge", 0, 80, 6000, std::string(200, 'x'), {0, 4740}, 9480},
        {"run starting on the edge", 0, 80, 4740, std::string(200, 'x'), {0}, 4740},
        {"run starting a pixel before it", 0, 80, 4741, std::string(200, 'x'), {0, 4740}, 9480},
        {"graphic mode, stretched runs", 1, 75, 6000, std::string(200, 'x'), {0, 4443}, 8886},
        {"graphic mode, BIG", 1, 80, 1100, "\x0f\x10" + std::string(20, 'x'), {0, 1080}, 2160},
        {"a CR brings the pen back",
         0,
         80,
         6000,
         std::string(200, 'x') + "\rab",
         {0, 4740, 0},
         120},
        {"a tab past the edge moves nothing into view",
         0,
         80,
         6000,
         std::string(200, 'x') + "\tab",
         {0, 4740},
         9600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Doc d(c.stretch);
        d.doc.lineSize = c.lineSize;
        d.doc.pageWidth = c.pageWidth;
        d.Begin();
        d.doc.NextLine(0); // off the first line, so each bitmap is drawn once
        d.Render(c.line);
        std::vector<int> lefts;
        for (const DrawnRun &run : Runs(d.canvas))
            lefts.push_back(run.rect.left());
        EXPECT_EQ(lefts, c.lefts);
        EXPECT_EQ(d.canvas.measured.size(), c.lefts.size()) << "hidden text is not measured";
        EXPECT_EQ(d.doc.x, c.x);
    }
}

// Only the run starting at 0 is drawn, yet the bold, spacing and ELITE bytes far past the edge
// still take effect. In graphic mode ELITE draws from the 12-point PICA slot, in font mode from
// the 10-point one.
TEST(RenderTest, ControlsPastTheRightEdgeStillCount)
{
    for (int stretch : {0, 1}) {
        SCOPED_TRACE(stretch);
        Doc d(stretch);
        d.doc.pageWidth = 600;
        d.Begin();
        d.Render(std::string(20, 'x') + "\x02" + std::string(100000, 'y') + "\x1e\x01z");
        EXPECT_EQ(Runs(d.canvas).size(), 1u);
        EXPECT_EQ(d.doc.modeFlags, kBold | kElite);
        EXPECT_EQ(d.doc.spacingIndex, 1);
        EXPECT_EQ(d.canvas.CurrentFont(), (Font{"Courier New", stretch ? 12 : 10, true}))
            << "the canvas's font follows the last state";
        d.doc.NextLine(0);
        d.Render("w");
        ASSERT_EQ(Runs(d.canvas).size(), 2u);
        EXPECT_EQ(Runs(d.canvas).back().rect.left(), 0) << "the next line is drawn again";
    }
}

// A line that keeps returning to the left edge: the first passes overprint as
// a printer does (bold, underline), then the line draws nothing more, so a file
// of endless returns cannot grow the page without bound. Bytes after a CR that
// came with the pen already at the edge do not count as another pass.
TEST(RenderTest, OverprintingStopsAfterItsPasses)
{
    for (int stretch : {0, 1}) {
        SCOPED_TRACE(stretch);
        Doc d(stretch);
        d.Begin();
        d.doc.NextLine(0);
        std::string line = "\r\r";
        for (int i = 0; i < 40; ++i)
            line += "ab\r";
        // Splitting the line across two Render calls checks that the pass count holds across the
        // pieces of one line. The whole line yields kMaxOverstrikes + 1 runs.
        d.Render(line.substr(0, line.size() / 2)); // the line arrives in pieces
        d.Render(line.substr(line.size() / 2));
        EXPECT_EQ(Runs(d.canvas).size(), std::size_t(TxtDoc::kMaxOverstrikes + 1));
        d.doc.NextLine(0);
        d.Render("ab\rcd");
        // After NextLine, "ab" and "cd" add two runs, so the count starts again with each line.
        EXPECT_EQ(Runs(d.canvas).size(), std::size_t(TxtDoc::kMaxOverstrikes + 3))
            << "the next line overprints again";
    }
}

TEST(RenderTest, BitmapsCarryTheStyleOfTheDrawFont)
{
    Doc d(1);
    d.Begin();
    // "\x04" makes the faces italic: "ab" in ELITE is drawn from the 12-point slot, and after HIGH
    // and bold, "cd" is drawn from the 24-point slot, italic and not bold.
    d.Render("\x01\x04"
             "ab\x10\x02"
             "cd");
    const std::vector<DrawnRun> runs = Runs(d.canvas);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].font, (Font{"Courier New", 12, false, true}));
    EXPECT_EQ(runs[1].font, (Font{"Courier New", 24, false, true})); // italic wins over bold
    EXPECT_EQ(runs[1].rect.width(), 240 / 2);
}

// On a page's first line each stretched run is drawn first into the empty rectangle and then to
// its target; text runs are drawn once. "ab" at 80 columns is text, ELITE "cd" is stretched from
// 120 to 100, and "\x0e" returns "ef" to text. "gh" on the next line is drawn once. NextLine(1)
// brings y back to 0, and "ij" is drawn twice again.
TEST(RenderTest, FirstLineOfAPageDrawsEachBitmapTwice)
{
    Doc d(1);
    d.doc.offsetX = 25;
    d.Begin();
    d.Render("ab\x01"
             "cd\x0e"
             "ef");
    d.doc.NextLine(0);
    d.Render("\x01"
             "gh");
    d.doc.NextLine(1);
    d.Render("ij"); // still ELITE

    std::vector<std::pair<int, QRect>> seen;
    for (const DrawOp &op : d.canvas.ops)
        seen.emplace_back(op.kind, op.kind == DrawOp::Stretch ? op.rect : QRect(op.x, op.y, 0, 0));
    // ELITE of 120 measured pixels: 120 * 0.8333333333333334 = 100.00000000000001.
    const std::vector<std::pair<int, QRect>> expected = {
        {DrawOp::Text, QRect(590, 0, 0, 0)},
        {DrawOp::Stretch, QRect(0, 0, 0, 0)},
        {DrawOp::Stretch, QRect(590 + 120, 0, 100, 100)},
        {DrawOp::Text, QRect(590 + 120 + 100, 0, 0, 0)},
        {DrawOp::Stretch, QRect(590, 100, 100, 100)},
        {DrawOp::Stretch, QRect(0, 0, 0, 0)},
        {DrawOp::Stretch, QRect(590, 0, 100, 100)},
    };
    EXPECT_EQ(seen, expected);
}

// Measuring sees the bytes after the ELITE control untranslated; only the drawn text goes through
// the code page. Here 852, 1250 and -1 leave the byte as it is, while 895 and 0 map some
// upper-half bytes, in both modes.
TEST(RenderTest, CodePagesAreTranslatedAfterMeasuring)
{
    struct Case {
        int codePage;
        unsigned char byte, drawn;
    } cases[] = {
        {895, 0x80, 0xAC}, {895, 0xA8, 0xE7},  {895, 0x87, 0x9F}, {895, 0x9F, 0x9C},
        {895, 0xA4, 0xE5}, {895, 0xB0, 0xB0},  {895, 0xFF, 0xFF}, {0, 0x8A, 0xE6},
        {0, 0x9E, 0xA7},   {0, 0xA0, 0xA0},    {0, 0x9D, 0x9C},   {0, 0xC8, 0xAC},
        {0, 0xE8, 0x9F},   {0, 0xBE, 0x96},    {0, 0xFF, 0xFA},   {852, 0x80, 0x80},
        {852, 0xE7, 0xE7}, {1250, 0x8A, 0x8A}, {-1, 0xA8, 0xA8},
    };
    for (int stretch : {0, 1}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(c.codePage) + " " + std::to_string(c.byte) + " mode "
                         + std::to_string(stretch));
            Doc d(stretch);
            d.doc.codePage = CodePage(c.codePage);
            d.Begin();
            const std::string line = "\x01"
                                     "a"s
                                     + char(c.byte) + "z";
            d.Render(line);
            ASSERT_EQ(d.canvas.measured.size(), 1u);
            EXPECT_EQ(d.canvas.measured[0], line.substr(1)) << "measured untranslated";
            const std::vector<DrawnRun> runs = Runs(d.canvas);
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_EQ(runs[0].text, "a"s + char(c.drawn) + "z");
        }
    }
}

// Under each code page, every byte below 0x80 that IsControl does not treat as a control is drawn
// unchanged.
TEST(RenderTest, LowerHalfIsNeverTranslated)
{
    std::string text;
    for (int b = 0; b < 0x80; ++b)
        if (!IsControl(uint8_t(b)))
            text += char(b);
    for (int codePage : {895, 0, 852}) {
        SCOPED_TRACE(codePage);
        Doc d;
        d.doc.codePage = CodePage(codePage);
        d.Begin();
        d.Render(text);
        std::string drawn;
        for (const DrawnRun &run : Runs(d.canvas))
            drawn += run.text;
        EXPECT_EQ(drawn, text);
    }
}

} // namespace
