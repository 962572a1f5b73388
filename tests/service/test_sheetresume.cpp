// A job begun at a sheet noted by an earlier job draws that sheet and the ones
// after it exactly as the job from the file's beginning did: the styles,
// line spacing and lines that carry over from the sheets before included.

#include "plainsettings.h"
#include "servicefakes.h"

#include "service/printjob.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// One parameterised case: a label that becomes the test name, the raw bytes of the job file, and
// how many sheets the whole job must produce, which is also how many sheet starts must be noted.
struct ResumeCase {
    const char *what;
    std::string contents;
    unsigned sheets;
};

// Builds count lines ended by CR LF and numbered from 1. For example, Lines(2, "a") gives
// "a1\r\na2\r\n", so every line differs from the next.
std::string Lines(int count, const std::string &stem)
{
    std::string s;
    for (int i = 1; i <= count; ++i)
        s += stem + std::to_string(i) + "\r\n";
    return s;
}

// What a sheet shows of a drawing: where, what and in which font.
std::string Shown(const DrawOp &op)
{
    return std::to_string(op.kind) + " " + std::to_string(op.x) + "," + std::to_string(op.y) + " "
           + op.text + op.bitmapText + " " + op.font.name + " " + std::to_string(op.font.size)
           + (op.font.bold ? " b" : "") + (op.font.italic ? " i" : "")
           + (op.font.underline ? " u" : "") + " " + std::to_string(op.rect.width());
}

// Flattens every drawing the printer recorded, across all sheets, into one list in order, so that
// a resumed job can be compared with the tail of the whole job's list.
std::vector<std::string> ShownOps(const FakePrinter &printer)
{
    std::vector<std::string> shown;
    for (const DrawOp &op : printer.canvas.ops)
        shown.push_back(Shown(op));
    return shown;
}

class SheetResumeTest : public ::testing::TestWithParam<ResumeCase> {
protected:
    void SetUp() override
    {
        UsePlainSettings();
        // Stretch is switched on only for the case whose contents hold the word "graphic"; the
        // comparison gives 1 or 0.
        Setting(Key::Stretch).number = GetParam().contents.find("graphic") != std::string::npos;
        Setting(Key::LineSize).number = 78;
    }
    TempDir dir{"sheetresume"};
    FakeHost host;
};

TEST_P(SheetResumeTest, DrawsEachLaterSheetAsTheWholeJobDid)
{
    const ResumeCase &c = GetParam();
    const std::string path = dir / "job.prn";
    WriteOldFile(path, c.contents);

    // The first pass prints the whole file with the first pointer set, so PrintFile notes one
    // SheetStart per sheet; the second pointer is null because nothing is resumed yet.
    FakePrinter whole;
    std::vector<SheetStart> starts;
    SheetResume noting{&starts, nullptr};
    ASSERT_EQ(PrintFile(host, whole, path, u"%i"_s, nullptr, &noting), kPrinted);
    ASSERT_EQ(whole.Sheets().size(), c.sheets);
    ASSERT_EQ(starts.size(), c.sheets);
    const std::vector<std::string> all = ShownOps(whole);

    for (const SheetStart &start : starts) {
        // Only starts from sheet 2 on are resumed, since sheet 1 is where the whole job began.
        if (start.sheet < 2)
            continue;
        FakePrinter later;
        // Here the roles swap: nothing is noted, and the second pointer names the start to resume
        // from.
        SheetResume from{nullptr, &start};
        ASSERT_EQ(PrintFile(host, later, path, u"%i"_s, nullptr, &from), kPrinted);
        EXPECT_TRUE(from.resumed);
        const std::vector<std::vector<std::string>> sheets = whole.Sheets();
        // Sheets are numbered from 1, so sheet n is index n-1 of the whole job's sheets. For
        // example, resuming at sheet 3 of 4 must give exactly sheets 3 and 4.
        EXPECT_EQ(later.Sheets(), decltype(sheets)(sheets.begin() + start.sheet - 1, sheets.end()))
            << "from sheet " << start.sheet;
        const std::vector<std::string> shown = ShownOps(later);
        // The resumed drawings must equal the last shown.size() drawings of the whole job,
        // including font, position and width, which checks the carried-over styles. The ASSERT_LE
        // keeps the iterator subtraction within the list.
        ASSERT_LE(shown.size(), all.size());
        EXPECT_EQ(shown, decltype(shown)(all.end() - long(shown.size()), all.end()))
            << "from sheet " << start.sheet;
    }
}

// A single line of 1500 characters with no line end of its own; LinesLongerThanABlock ends its
// file with it followed by "koniec".
const std::string kLong(1500, 'x');

INSTANTIATE_TEST_SUITE_P(
    Files, SheetResumeTest,
    ::testing::Values(
        // Bold and 8 lines per inch switched on sheet 1 stay in force later.
        ResumeCase{"StylesCarryOver",
                   "\x02tucne\r\n\x0c\x1e"
                   "druha\r\n\x0ctretia\r\n\x04kurziva\r\n\x0c\x0fsiroke\r\n",
                   4},
        ResumeCase{"SheetsFilledByLines", Lines(30, "riadok "), 4},
        ResumeCase{"AFormFeedRightAfterAFullSheet",
                   Lines(9, "a") + "\x0c" + Lines(9, "b") + "\x0c" + "c\r\n", 3},
        ResumeCase{"LinesLongerThanABlock", Lines(12, kLong) + "\x0c" + kLong + "koniec", 3},
        ResumeCase{"GraphicMode", "graphic\r\n\x01" + Lines(20, "elite "), 3}),
    [](const auto &info) { return std::string(info.param.what); });

// The noted starts come from the old contents. The first line then changes from "jeden" to "ine",
// making the file 2 bytes shorter, so resuming at the third start must not happen: resumed stays
// false and all three sheets are drawn.
TEST(SheetResume, AChangedFileIsDrawnFromItsBeginning)
{
    // This is a plain TEST with no fixture, so it resets the settings itself.
    ResetSettings();
    TempDir dir{"sheetresume"};
    FakeHost host;
    const std::string path = dir / "job.prn";
    WriteOldFile(path, "jeden\r\n\x0c"
                       "dva\r\n\x0c"
                       "tri\r\n");
    FakePrinter whole;
    std::vector<SheetStart> starts;
    SheetResume noting{&starts, nullptr};
    ASSERT_EQ(PrintFile(host, whole, path, u"%i"_s, nullptr, &noting), kPrinted);
    ASSERT_EQ(starts.size(), 3u);

    WriteOldFile(path, "ine\r\n\x0c"
                       "dva\r\n\x0c"
                       "tri\r\n");
    FakePrinter later;
    // starts[2] is the start of sheet 3 as noted against the old contents.
    SheetResume from{nullptr, &starts[2]};
    ASSERT_EQ(PrintFile(host, later, path, u"%i"_s, nullptr, &from), kPrinted);
    EXPECT_FALSE(from.resumed);
    EXPECT_EQ(later.Sheets(), (std::vector<std::vector<std::string>>{{"ine"}, {"dva"}, {"tri"}}));
}

} // namespace
