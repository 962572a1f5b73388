// The print job on real files, with a recording printer and a fake window.

#include "plainsettings.h"
#include "servicefakes.h"

#include "engine/readers/escp.h"
#include "platform/files.h"
#include "platform/platformerror.h"
#include "service/printjob.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using Sheets = std::vector<std::vector<std::string>>;

// The caption each sheet gets: "%i" becomes the sheet number and "%%" a single percent sign, while
// anything else after a percent sign is left as written, as the caption test further down shows.
const QString kFormat = u"Tlačím \"job\", strana %i..."_s;

// Nine lines of text, "l1" to "l9": at 600 dpi a line at 6 lines per inch is
// 100 pixels, so they fill a sheet 1000 pixels high exactly.
std::string NineLines()
{
    std::string s;
    for (int i = 1; i <= 9; ++i)
        s += "l" + std::to_string(i) + "\n";
    return s;
}

// What the printer records for NineLines: the same nine texts without their line ends, one full
// sheet.
std::vector<std::string> NineTexts()
{
    std::vector<std::string> texts;
    for (int i = 1; i <= 9; ++i)
        texts.push_back("l" + std::to_string(i));
    return texts;
}

// Whether this process still holds path open.
bool HeldOpen(const std::string &path)
{
    // Compared in canonical form because the links under /proc/self/fd name resolved absolute
    // paths; canonical throws when path does not exist, so callers pass a file that is still
    // there.
    const std::string wanted = std::filesystem::canonical(path).string();
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // The non-throwing overload matters here, since the descriptor the iterator itself uses
        // can be gone by the time its link is read; on error an empty path comes back and simply
        // does not match.
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error).string() == wanted)
            return true;
    }
    return false;
}

class PrintJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts from the plain settings; the two values below are then pinned so the
        // pixel figures the tests expect stay the same for every case.
        UsePlainSettings();
        Setting(Key::Stretch).number = 0;
        Setting(Key::LineSize).number = 80;
    }

    // With part left null the job has no earlier printout to skip and reports nothing back; tests
    // that pass a part read start, end, sum, opened and escpPins from it afterwards.
    int Print(const std::string &path, const QString &format = kFormat, PrintedPart *part = nullptr)
    {
        return PrintFile(host, printer, path, format, part);
    }

    TempDir dir{"service"};
    FakeHost host;
    FakePrinter printer;
};

// One file's bytes and the lines expected on each sheet in order; an empty file still gives one
// empty sheet, so sheets is never empty.
struct LayoutCase {
    const char *what;
    std::string contents;
    Sheets sheets;
};

class PrintJobLayout : public PrintJobTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(PrintJobLayout, DrawsEachLineOnItsSheet)
{
    const LayoutCase &c = GetParam();
    const std::string path = dir / "job.prn";
    WriteOldFile(path, c.contents);

    EXPECT_EQ(Print(path), kPrinted);
    EXPECT_EQ(printer.Sheets(), c.sheets);
    // Every job refreshes, begins a document, asks for one new page per sheet after the first and
    // ends: FormFeedOnALaterSheet has four sheets, so three NewPage calls sit between BeginDoc and
    // EndDoc.
    std::vector<std::string> calls{"Refresh", "BeginDoc"};
    calls.insert(calls.end(), c.sheets.size() - 1, "NewPage");
    calls.push_back("EndDoc");
    EXPECT_EQ(printer.calls, calls);
    // The document title is the path exactly as it was passed in.
    EXPECT_EQ(printer.Title(), QString::fromStdString(path));
    EXPECT_FALSE(printer.Printing());

    // The caption names each sheet as it starts; an empty document names none.
    if (c.sheets.front().empty() && c.sheets.size() == 1)
        EXPECT_TRUE(host.captions.empty());
    else
        EXPECT_EQ(host.Caption(),
                  u"Tlačím \"job\", strana "_s + QString::number(c.sheets.size()) + u"..."_s);
    // The job must have closed the file by the time it returns, whatever it printed.
    EXPECT_FALSE(HeldOpen(path));
}

// The splits such as "ab\x1a" "cd" keep the hex escape from taking the letters after it as more
// hex digits. A form feed followed only by line ends, a 0x1a and another form feed adds no sheet,
// while a following space does; a form feed right after a line that filled the sheet adds none,
// but a second one does.
const LayoutCase kLayoutCases[] = {
    {"EmptyFile", "", {{}}},
    {"LastPieceWithoutTerminator", "one\nabc", {{"one", "abc"}}},
    {"PiecesOfOneLineContinue",
     "ab\x1a"
     "cd",
     {{"ab", "cd"}}},
    {"ExactSheetNoExtraSheet", NineLines(), {NineTexts()}},
    {"TenthLineStartsSheetTwo", NineLines() + "x\n", {NineTexts(), {"x"}}},
    {"FormFeedInTheMiddle", "a\nb\fc\n", {{"a", "b"}, {"c"}}},
    {"FormFeedAtTheStartLeavesSheetOneEmpty", "\ftext", {{}, {"text"}}},
    {"FormFeedOnALaterSheet", NineLines() + "x\fy\fz", {NineTexts(), {"x"}, {"y"}, {"z"}}},
    {"FormFeedBeforeBlanksOnlyEndsTheJob", "a\f\r\n\x1a\r\n\f", {{"a"}}},
    {"FormFeedBeforeASpaceGoesOn", "a\f \n", {{"a"}, {" "}}},
    {"TwoFormFeedsGiveTheBlankSheetAskedFor", "a\f\fb", {{"a"}, {}, {"b"}}},
    // A report whose page length is what the sheet holds: the form feed after
    // the line that filled the sheet adds no blank sheet.
    {"FormFeedAfterAFullSheetAddsNoSheet", NineLines() + "\f", {NineTexts()}},
    {"FullSheetsBetweenFormFeeds",
     NineLines() + "\f" + NineLines() + "\fx",
     {NineTexts(), NineTexts(), {"x"}}},
    {"ControlsBeforeTheFormFeedDrawNothing", NineLines() + "\x0e\r\fx", {NineTexts(), {"x"}}},
    {"SecondFormFeedAfterAFullSheetGivesABlankSheet",
     NineLines() + "\f\fx",
     {NineTexts(), {}, {"x"}}},
};

// The name generator turns each case's label into the test name, so labels must stay letters and
// digits only, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Files, PrintJobLayout, ::testing::ValuesIn(kLayoutCases),
                         [](const auto &info) { return std::string(info.param.what); });

// A PICA cell is 60 pixels on the fake printer: runs of 79 cells start at 0,
// 4740 and 9480.
TEST_F(PrintJobTest, LineLongerThanTheSheetPrintsUpToTheRightEdge)
{
    const std::string path = dir / "job.prn";
    // One mebibyte of 'x' with no line end, far wider than any sheet.
    const std::string endless(1 << 20, 'x');
    WriteOldFile(path, endless + "\nnext\n");
    // With 60-pixel cells, runs start at 0 and 4740, both inside a 6000-pixel sheet; the run at
    // 9480 lies beyond the edge and is not drawn, which is why exactly two runs come before
    // "next".
    printer.pageWidth = 6000;
    PrintedPart part;

    EXPECT_EQ(Print(path, kFormat, &part), kPrinted);
    const std::string run(79, 'x');
    EXPECT_EQ(printer.Sheets(), (Sheets{{run, run, "next"}}));
    // 1048576 bytes of x, then "\n" and "next\n": 1048582, so the job read past everything it
    // could not draw.
    EXPECT_EQ(part.end, off_t(endless.size() + 6)) << "read to the end all the same";
}

TEST_F(PrintJobTest, ReturnsTheFileAsOpenedAndTheChecksumOfWhatItRead)
{
    const std::string path = dir / "job.prn";
    WriteOldFile(path, "text\n");
    PrintedPart part;
    ASSERT_EQ(Print(path, kFormat, &part), kPrinted);
    FileIdentity now;
    ASSERT_TRUE(IdentityOf(path, &now));
    // opened must match the file's identity as it is now, since nothing touched it during the job.
    EXPECT_TRUE(part.opened == now);
    EXPECT_EQ(part.start, 0);
    EXPECT_EQ(part.end, 5);
    // The checksum covers every byte from offset 0 to end, here all five bytes of "text\n".
    EXPECT_EQ(part.sum, QCryptographicHash::hash("text\n", QCryptographicHash::Sha256));
}

TEST_F(PrintJobTest, PrintsOnlyWhatFollowsBytesPrintedBefore)
{
    const std::string path = dir / "job.prn";
    WriteOldFile(path, "old\nnew\n");
    struct Case {
        const char *what;
        QByteArray sum;
        std::vector<std::string> printed;
        off_t start;
    };
    // The part passed in claims its first 4 bytes were printed. The job prints only from offset 4
    // when those bytes still hash to the stored sum; otherwise it starts again at 0. Either way it
    // reports end 8 and a checksum of the whole file, not only of the new tail.
    const Case cases[] = {
        {"unchanged first bytes",
         QCryptographicHash::hash("old\n", QCryptographicHash::Sha256),
         {"new"},
         4},
        {"first bytes rewritten",
         QCryptographicHash::hash("OLD\n", QCryptographicHash::Sha256),
         {"old", "new"},
         0},
    };
    for (const Case &c : cases) {
        // A fresh part for each case, so the first case's results cannot feed the second.
        PrintedPart part;
        part.end = 4;
        part.sum = c.sum;
        ASSERT_EQ(Print(path, kFormat, &part), kPrinted) << c.what;
        EXPECT_EQ(printer.Sheets(), std::vector<std::vector<std::string>>{c.printed}) << c.what;
        EXPECT_EQ(part.start, c.start) << c.what;
        EXPECT_EQ(part.end, 8) << c.what;
        EXPECT_EQ(part.sum, QCryptographicHash::hash("old\nnew\n", QCryptographicHash::Sha256))
            << c.what;
    }
}

// An ESC/P file is read through its own reader: what it read still counts
// towards the checksum, and a tail printed after an earlier job is read in the
// language of the file's beginning.
TEST_F(PrintJobTest, EscpFileKeepsTheChecksumAndItsLanguageForItsTail)
{
    Setting(Key::Escp).number = kEscpDetect;
    const std::string path = dir / "job.prn";
    const std::string first = "\x1b@old\r\n";
    // The escape is split from "E" because E is a hex digit and would otherwise join the escape;
    // the whole file is seven bytes of the first piece plus the ESC/P tail.
    const std::string whole = first
                              + "\x1b"
                                "Enew\r\n";
    WriteOldFile(path, whole);
    auto sum = [](const std::string &bytes) {
        return QCryptographicHash::hash(QByteArray::fromStdString(bytes),
                                        QCryptographicHash::Sha256);
    };
    PrintedPart part;
    ASSERT_EQ(Print(path, kFormat, &part), kPrinted);
    EXPECT_EQ(printer.Sheets(), (std::vector<std::vector<std::string>>{{"old", "new"}}));
    EXPECT_EQ(part.end, off_t(whole.size()));
    EXPECT_EQ(part.sum, sum(whole));

    // A fresh printer, so its sheets hold only what this second job draws.
    FakePrinter again;
    // Cleared, so only end and sum carry over from the first job, as if read back from history.
    part = PrintedPart();
    // The first job is claimed to have covered the first seven bytes; the tail is still read as
    // ESC/P because the language is taken from the file's beginning.
    part.end = off_t(first.size());
    part.sum = sum(first);
    ASSERT_EQ(PrintFile(host, again, path, kFormat, &part), kPrinted);
    EXPECT_EQ(again.Sheets(), std::vector<std::vector<std::string>>{{"new"}});
    EXPECT_EQ(part.start, off_t(first.size()));
    EXPECT_EQ(part.end, off_t(whole.size()));

    // Cut while its first line is drawn: tried again, not sent as complete.
    FakePrinter cutting;
    bool cut = false;
    cutting.canvas.beforeDraw = [&] {
        // std::exchange returns the old flag, so the file is cut to 3 bytes, shorter than what was
        // already read, on the first draw only.
        if (!std::exchange(cut, true))
            std::filesystem::resize_file(path, 3);
    };
    EXPECT_EQ(PrintFile(host, cutting, path, kFormat), kChangedWhilePrinting);
    EXPECT_EQ(cutting.Count("EndDoc"), 0);
}

// The pins an ESC/P file was read for, which its history record names:
// decided from the file when the setting leaves it open.
TEST_F(PrintJobTest, EscpFileTellsThePinsItWasReadFor)
{
    struct Case {
        const char *what;
        int escp;
        int pinsSetting;
        std::string contents;
        int pins;
    };
    // Each case sets both settings before printing; a pins setting of 0 leaves the choice to the
    // file, while 9 overrides what the file uses.
    const Case cases[] = {
        {"a 9-pin file, pins decided per file", kEscpAlways, 0, "\x1b@\x1b\x41\x0cline\r\n", 9},
        {"a 24-pin file, pins decided per file", kEscpAlways, 0, "\x1b@\x1b+\x3cline\r\n", 24},
        {"pins set to 9 whatever the file uses", kEscpAlways, 9, "\x1b@\x1b+\x3cline\r\n", 9},
        {"a file in the own codes has none", kEscpNever, 0, "line\n", 0},
    };
    for (const Case &c : cases) {
        Setting(Key::Escp).number = c.escp;
        Setting(Key::EscpPins).number = c.pinsSetting;
        const std::string path = dir / "pins.prn";
        WriteOldFile(path, c.contents);
        PrintedPart part;
        // Preset to -1 so the test can tell that the job wrote a value, 0 for a file not read as
        // ESC/P included.
        part.escpPins = -1;
        FakePrinter fresh;
        ASSERT_EQ(PrintFile(host, fresh, path, kFormat, &part), kPrinted) << c.what;
        EXPECT_EQ(part.escpPins, c.pins) << c.what;
    }
}

// What happens to the file while its first line is drawn.
struct ChangeCase {
    const char *what;
    // Runs once, while the first line is drawn, to change the file under the running job.
    std::function<void(const std::string &path)> change;
    int result;
};

class PrintJobChange : public PrintJobTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(PrintJobChange, FileCutOrRewrittenDuringTheJobIsNotSentAsComplete)
{
    const std::string path = dir / "job.prn";
    WriteOldFile(path, "line one\nline two\n");
    bool changed = false;
    // The hook fires before every draw; the flag confines the change to the first one.
    printer.canvas.beforeDraw = [&] {
        if (!changed) {
            changed = true;
            GetParam().change(path);
        }
    };
    PrintedPart part;
    EXPECT_EQ(Print(path, kFormat, &part), GetParam().result);
    // A successful job finishes with EndDoc; any other result must end in Abort, with no EndDoc at
    // all.
    EXPECT_EQ(printer.calls.back(), GetParam().result == kPrinted ? "EndDoc" : "Abort");
    EXPECT_EQ(printer.Count("EndDoc"), GetParam().result == kPrinted ? 1 : 0);
}

// O_TRUNC keeps the same file, so a rewrite to the same length can only be caught by its contents,
// not by its identity or size.
void Rewrite(const std::string &path, const std::string &bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
}

// Cutting, shrinking, replacing by rename or deleting the file all count as a change; growth at
// the end and a new timestamp alone do not, and the job completes.
const ChangeCase kChangeCases[] = {
    {"TruncatedAndRewrittenAlike", [](const std::string &p) { Rewrite(p, "LINE ONE\nLINE TWO\n"); },
     kChangedWhilePrinting},
    {"Shrank", [](const std::string &p) { Rewrite(p, "line\n"); }, kChangedWhilePrinting},
    {"Replaced",
     [](const std::string &p) {
         WriteFile(p + ".new", "line one\nline two\n");
         std::filesystem::rename(p + ".new", p);
     },
     kChangedWhilePrinting},
    {"Deleted", [](const std::string &p) { std::filesystem::remove(p); }, kChangedWhilePrinting},
    {"Appended",
     [](const std::string &p) {
         const int fd = open(p.c_str(), O_WRONLY | O_APPEND);
         ASSERT_EQ(write(fd, "three\n", 6), 6);
         close(fd);
     },
     kPrinted},
    {"OnlyTheTimestampChanged", [](const std::string &p) { AgeFile(p, 0); }, kPrinted},
};

INSTANTIATE_TEST_SUITE_P(Changes, PrintJobChange, ::testing::ValuesIn(kChangeCases),
                         [](const auto &info) { return std::string(info.param.what); });

struct OpenCase {
    const char *what;
    // -1 stands for any error code other than the four named results.
    int result;    // -1: an error code other than 0, 1, 2 and 5
    int processed; // ProcessMessages calls: a file in use lets the window catch up
};

class PrintJobOpen : public PrintJobTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(PrintJobOpen, FailureToOpenReturnsTheCodeAndTouchesNothing)
{
    const std::string what = GetParam().what;
    std::string path = dir / "job.prn";
    // Kept alive to the end of the test, so the file stays in use for the whole call.
    std::unique_ptr<Writer> writer;
    if (what == "InUse") {
        WriteOldFile(path, "text\n");
        writer = std::make_unique<Writer>(path);
    } else if (what == "MissingFolder") {
        path = dir / "gone/job.prn";
    } else if (what == "Folder") {
        std::filesystem::create_directory(path);
    }

    const int result = Print(path);
    // A negative expectation only rules out the four known results the job can also return.
    if (GetParam().result >= 0) {
        EXPECT_EQ(result, GetParam().result);
    } else {
        EXPECT_NE(result, kPrinted);
        EXPECT_NE(result, kPrintFailed);
        EXPECT_NE(result, kAborted);
        EXPECT_NE(result, kLocked);
    }
    // An open failure comes before BeginDoc: only the refresh has reached the printer, and no
    // caption or tray image is shown.
    EXPECT_EQ(printer.calls, std::vector<std::string>{"Refresh"});
    EXPECT_TRUE(host.captions.empty());
    EXPECT_TRUE(host.trayImages.empty());
    // Only the file in use pumps the window, once.
    EXPECT_EQ(host.processed, GetParam().processed);
}

// A missing file and a missing folder both end as kAborted; a folder in place of the file gives
// some other error code.
const OpenCase kOpenCases[] = {
    {"Missing", kAborted, 0},
    {"MissingFolder", kAborted, 0},
    {"InUse", kLocked, 1},
    {"Folder", -1, 0},
};

INSTANTIATE_TEST_SUITE_P(Files, PrintJobOpen, ::testing::ValuesIn(kOpenCases),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(PrintJobTest, FileInUsePrintsOnceTheWriterHasClosedIt)
{
    const std::string path = dir / "job.prn";
    WriteOldFile(path, "text\n");
    {
        // Holds the file in use only until the end of this block; the second Print runs after it
        // is gone.
        Writer writer(path);
        ASSERT_EQ(Print(path), kLocked);
    }
    EXPECT_EQ(Print(path), kPrinted);
    EXPECT_EQ(printer.Sheets(), (Sheets{{"text"}}));
}

TEST_F(PrintJobTest, TrayStepsThroughTheJobImagesOncePerSheet)
{
    const std::string path = dir / "job.prn";
    WriteOldFile(path, "1\f2\f3\f4\f5\f6\n");
    ASSERT_EQ(Print(path), kPrinted);
    // Six sheets step through images 2, 3, 4, 5 and then 2, 3 again; image 0 follows once the job
    // is done.
    EXPECT_EQ(host.trayImages, (std::vector<int>{2, 3, 4, 5, 2, 3, 0}));

    // Paused after the last line: the job ends showing the paused image.
    host.trayImages.clear();
    WriteOldFile(path, "only\n");
    // Every pump of messages sets the pause, so the job ends showing image 1 after the single
    // sheet.
    host.onProcess = [this](int) { host.paused = PauseState::Paused; };
    ASSERT_EQ(Print(path), kPrinted);
    EXPECT_EQ(host.trayImages, (std::vector<int>{2, 1}));
}

TEST_F(PrintJobTest, PageCaptionInterpretsOnlyTheSheetNumberAndPercentPairs)
{
    const std::string path = dir / "job.prn";
    WriteOldFile(path, "a\fb\n");
    const struct {
        QString format;
        QString sheetTwo;
    } cases[] = {
        {u"Tlačím \"50%%.prn\", strana %i..."_s, u"Tlačím \"50%.prn\", strana 2..."_s},
        {u"Tlačím \"%%s%%d%%n%%i\", strana %i..."_s, u"Tlačím \"%s%d%n%i\", strana 2..."_s},
        // Not doubled: whatever follows a single percent sign stays as it is.
        {u"%s %d %n %x %"_s, u"%s %d %n %x %"_s},
        {u"%i%i%%%i"_s, u"22%2"_s},
    };
    // Captions are cleared for each format; the two-sheet file gives two captions, and the second
    // one is checked.
    for (const auto &c : cases) {
        host.captions.clear();
        ASSERT_EQ(Print(path, c.format), kPrinted);
        ASSERT_EQ(host.captions.size(), 2u);
        EXPECT_EQ(host.captions[1], c.sheetTwo) << c.format.toStdString();
    }
}

TEST_F(PrintJobTest, PauseHoldsTheLineAndGoesOnWhereItStopped)
{
    const std::string path = dir / "job.prn";
    WriteOldFile(path, "l1\nl2\nl3\n");
    // 99 marks "never set", so a hook that did not reach its fourth call fails the check.
    std::size_t drawnWhilePaused = 99;
    host.onProcess = [&](int n) {
        // n counts ProcessMessages calls: the first comes after line one, and calls 2 to 4 are
        // passes of the wait while paused.
        if (n == 1)
            host.paused = PauseState::Paused; // after the first line
        if (n == 4) {
            drawnWhilePaused = printer.canvas.ops.size();
            host.paused = PauseState::Running; // the third pass of the wait
        }
    };
    ASSERT_EQ(Print(path), kPrinted);
    // Only l1 was drawn while paused; l2 followed once the pause lifted.
    EXPECT_EQ(drawnWhilePaused, 1u);
    EXPECT_EQ(printer.Sheets(), (Sheets{{"l1", "l2", "l3"}}));
    // After the pause the lines go on at the next rows, 100 pixels apart, with no gap left behind.
    EXPECT_EQ(printer.SheetRows(), (std::vector<std::vector<int>>{{0, 100, 200}}));
    // One sleep of 10 for each pass of the wait that found the job still paused.
    EXPECT_EQ(host.sleeps, (std::vector<int>{10, 10, 10}));
}

struct ClosingCase {
    const char *what;
    // Compared with the n of each ProcessMessages call, counting from 1.
    int closeAt;     // the ProcessMessages call that raises the closing flag
    bool pauseFirst; // pause after the first line
};

class PrintJobClosing : public PrintJobTest, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(PrintJobClosing, AbortsTheDocument)
{
    const std::string path = dir / "job.prn";
    WriteOldFile(path, "l1\nl2\nl3\n");
    const ClosingCase c = GetParam();
    host.onProcess = [&](int n) {
        if (n == 1 && c.pauseFirst)
            host.paused = PauseState::Paused;
        if (n == c.closeAt)
            host.closing = true;
    };
    // Closing aborts the document after the first line and leaves the file where it is; the tray
    // ends on image 1 when paused, otherwise on 0.
    EXPECT_EQ(Print(path), kAborted);
    EXPECT_EQ(printer.calls, (std::vector<std::string>{"Refresh", "BeginDoc", "Abort"}));
    EXPECT_EQ(printer.Sheets(), (Sheets{{"l1"}}));
    EXPECT_EQ(host.trayImages.back(), c.pauseFirst ? 1 : 0);
    EXPECT_TRUE(Exists(path));
}

// The first call comes after the first line; with the pause set at call 1, call 3 falls inside the
// wait.
const ClosingCase kClosingCases[] = {
    {"DuringTheJob", 1, false},
    {"WhilePaused", 3, true},
};

INSTANTIATE_TEST_SUITE_P(Jobs, PrintJobClosing, ::testing::ValuesIn(kClosingCases),
                         [](const auto &info) { return std::string(info.param.what); });

struct FailureCase {
    const char *what;
    std::function<void(FakePrinter &)> arrange;
};

class PrintJobFailure : public PrintJobTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PrintJobFailure, AbortsTheDocumentAndReportsFailure)
{
    const std::string path = dir / "job.prn";
    // Two lines and a form feed, so the job draws more than once and asks for a second sheet,
    // giving each failure below a chance to happen.
    WriteOldFile(path, "l1\nl2\fl3\n");
    GetParam().arrange(printer);
    EXPECT_EQ(Print(path), kPrintFailed);
    EXPECT_EQ(printer.calls.back(), "Abort");
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(host.trayImages.back(), 0);
    EXPECT_FALSE(HeldOpen(path));
}

const FailureCase kFailureCases[] = {
    {"PlatformErrorWhileDrawing",
     [](FakePrinter &p) {
         // Captured by value into a mutable lambda, so each arranged printer counts its own draws
         // and fails on the second, at l2.
         int drawn = 0;
         p.canvas.beforeDraw = [drawn]() mutable {
             if (++drawn == 2)
                 throw PlatformError("the printer went away");
         };
     }},
    {"OtherErrorWhileDrawing",
     [](FakePrinter &p) {
         // An error that is not a PlatformError is still reported as kPrintFailed rather than
         // thrown to the caller.
         p.canvas.beforeDraw = [] { throw std::runtime_error("out of paper"); };
     }},
    {"ErrorAtTheNextSheet", [](FakePrinter &p) { p.failNewPage = true; }},
    {"ErrorWhileEndingTheDocument", [](FakePrinter &p) { p.failEndDoc = true; }},
};

INSTANTIATE_TEST_SUITE_P(Jobs, PrintJobFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(PrintJobTest, ReadFailureAfterTheOpenIsAFailureNotAPrintout)
{
    // The process's own memory opens as a regular file, and reading it from
    // offset 0, where nothing is mapped, fails.
    const std::string path = "/proc/self/mem";
    EXPECT_EQ(Print(path), kPrintFailed);
    // The document is begun before the read fails, so it is aborted rather than left open.
    EXPECT_EQ(printer.calls, (std::vector<std::string>{"Refresh", "BeginDoc", "Abort"}));
}

TEST_F(PrintJobTest, FailureToBeginTheDocumentReachesTheCallerWithTheFileClosed)
{
    const std::string path = dir / "job.prn";
    WriteOldFile(path, "text\n");

    // Unlike failures while drawing, a failure to begin the document is thrown to the caller, yet
    // the file must still be closed.
    printer.failBeginDoc = true;
    EXPECT_THROW(Print(path), PlatformError);
    EXPECT_FALSE(HeldOpen(path));

    // A document begun but not set up is not left open: the next job can begin.
    printer.failBeginDoc = false;
    // This failure comes after BeginDoc, so the job must abort that document; the final Print
    // proves the printer can begin another.
    printer.failPageHeight = true;
    EXPECT_THROW(Print(path), PlatformError);
    EXPECT_EQ(printer.calls.back(), "Abort");
    EXPECT_FALSE(printer.Printing());
    EXPECT_FALSE(HeldOpen(path));
    printer.failPageHeight = false;
    EXPECT_EQ(Print(path), kPrinted);
    EXPECT_EQ(printer.Sheets(), (Sheets{{"text"}}));
}

// Concatenates piece times times; zero gives an empty string.
std::string Repeated(const std::string &piece, unsigned times)
{
    std::string all;
    for (unsigned i = 0; i < times; ++i)
        all += piece;
    return all;
}

} // namespace

// A job that would feed sheet after sheet with nothing on them stops before
// the printer gets any: the document is aborted, whatever language it reads.
TEST_F(PrintJobTest, RunOfBlankSheetsStopsTheJobBeforeAnyPaper)
{
    // Sixty x characters and CR LF: a short line of real text.
    std::string text(60, 'x');
    text += "\r\n";
    const struct {
        const char *what;
        std::string bytes;
        int result;
    } cases[] = {
        {"form feeds before a line", std::string(5000, '\f') + text, kTooManySheets},
        {"a page of text, form feeds, a line", text + std::string(3000, '\f') + text,
         kTooManySheets},
        {"ESC/P reset, form feeds, a line", "\x1b@" + std::string(3000, '\f') + text,
         kTooManySheets},
        {"fewer blank sheets than a run", std::string(kBlankSheetRun - 2, '\f') + text, kPrinted},
        // Short but genuine sheets, all within the first read of the file.
        {"many sheets of one short line", Repeated("Strana 1\r\n\f", 3 * kBlankSheetRun), kPrinted},
        {"ESC/P, many sheets of one short line",
         "\x1b@" + Repeated("Strana 1\r\f", 3 * kBlankSheetRun), kPrinted},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The printer is shared across cases, so its calls are cleared to judge each case on its
        // own.
        printer.calls.clear();
        const std::string path = dir / "blank.prn";
        WriteOldFile(path, c.bytes);
        EXPECT_EQ(Print(path), c.result);
        // A case counts as ended only when EndDoc was called; a stopped job must have none, and a
        // printed one must have it.
        const bool ended = std::count(printer.calls.begin(), printer.calls.end(), "EndDoc") != 0;
        EXPECT_EQ(ended, c.result == kPrinted);
        EXPECT_FALSE(printer.Printing());
    }
}
