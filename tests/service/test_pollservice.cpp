// The poll tick, the poll timer and queue editing, on real temporary folders
// with a recording printer, a fake window, grid, timer and message boxes.

#include "plainsettings.h"
#include "restricted.h"
#include "servicefakes.h"

#include "platform/platformerror.h"
#include "service/claimwatch.h"
#include "service/history.h"
#include "service/pollservice.h"
#include "service/serviceboxes.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using Names = std::vector<std::string>;

// Each test gets a fresh temporary folder and a PollService wired to fakes. The service reads the
// time through a lambda that returns `now`, so tests move the clock by adding to `now` instead of
// sleeping.
class PollServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UsePlainSettings();
        Setting(Key::Stretch).number = 0;
        Setting(Key::LineSize).number = 80;
        Setting(Key::Timer).number = 5;
        // Every test starts out watching only *.prn in its own folder. Tests that need other masks
        // call Patterns again, which replaces all five slots.
        Patterns({dir / "*.prn"});
    }

    // Every test must leave the service idle, including tests whose tick threw or aborted a job
    // part-way.
    void TearDown() override { EXPECT_FALSE(service.Busy()); }

    static void Patterns(const std::vector<std::string> &patterns)
    {
        // Path1 to Path5 are consecutive keys. Slots past the given list are set to empty text, so
        // a pattern from an earlier call never survives into the next one.
        for (int i = 0; i < 5; ++i)
            Setting(SettingId(Key::Path1 + i)).text =
                i < int(patterns.size()) ? patterns[i] : std::string();
    }

    // One tick with printing paused: only the scan runs.
    void Scan()
    {
        // The caller's pause state is restored afterwards, so a test that was already paused stays
        // paused.
        const PauseState was = host.paused;
        host.paused = PauseState::Paused;
        service.ScanAndPrint();
        host.paused = was;
    }

    // The closing caption, with the time checked and cut off.
    QString Closing() const
    {
        // The closing caption ends with " o H:MM:SS hod.". The time is checked and cut off, so
        // "Súbory: 4, +4 o 9:05:07 hod." compares as "Súbory: 4, +4".
        static const QRegularExpression time(u" o \\d{1,2}:\\d{2}:\\d{2} hod\\.$"_s);
        QString caption = host.Caption();
        EXPECT_TRUE(time.match(caption).hasMatch()) << caption.toStdString();
        return caption.remove(time);
    }

    // Dates every claimed file back, as if its writer had finished a minute ago.
    void AgeClaims() const
    {
        for (const auto &entry : std::filesystem::directory_iterator(dir / ".velotyp"))
            AgeFile(entry.path().string());
    }

    // What the files claimed into the hidden folder hold, sorted.
    std::vector<std::string> Claimed() const
    {
        std::vector<std::string> contents;
        // A missing hidden folder means nothing was claimed yet. Returning early also keeps
        // directory_iterator from throwing on a path that does not exist.
        if (!std::filesystem::exists(dir / ".velotyp"))
            return contents;
        for (const auto &entry : std::filesystem::directory_iterator(dir / ".velotyp"))
            // Dot names are the folder's history log, not claimed files.
            if (entry.path().filename().string()[0] != '.')
                contents.push_back(ReadWholeFile(entry.path().string()));
        // Sorting makes the result independent of directory order, which the file system does not
        // fix.
        std::sort(contents.begin(), contents.end());
        return contents;
    }

    TempDir dir{"service"};
    FakeHost host;
    FakeGrid grid;
    FakeTimer timer;
    FakePrinter printer;
    FakeMessages boxes;
    // Every reading of the service's clock returns this field's current value, so a test can move
    // time between ticks with `now += seconds`.
    double now = 0; // the service's monotonic clock, in seconds
    PollService service{host, grid, timer, printer, [this] { return now; }};
};

TEST_F(PollServiceTest, QueuesNewFilesOnceInScanOrder)
{
    std::filesystem::create_directory(dir / "two");
    for (const char *name : {"b.prn", "a.prn", "c.txt", "two/x.PRN", "two/y.prn"})
        WriteOldFile(dir / name, "x");
    Patterns({dir / "two/*.prn", "", dir / "*.prn", dir / "*.prn"});

    Scan();
    // Rows come in pattern order and by name within a pattern. A file that the repeated pattern
    // finds again gets no second row.
    const Names expected{dir / "two/x.PRN", dir / "two/y.prn", dir / "a.prn", dir / "b.prn"};
    EXPECT_EQ(grid.Names(), expected);
    // The caption gives the rows now queued (4) and the change during this tick (+4).
    EXPECT_EQ(Closing(), u"Súbory: 4, +4"_s);
    // With data rows present, the header is a fixed row. Once the queue is empty, fixedRows drops
    // to 0, as the printing test shows.
    EXPECT_EQ(grid.fixedRows, 1);
    // The size column is 35 wide and the name column takes the rest of 421.
    EXPECT_EQ(grid.widths, (std::vector<int>{421 - 35, 35}));
    // Each pattern scanned lets the window work once its rows are in.
    EXPECT_EQ(host.processed, 3);
    // All captions but the last (the closing one) are scan captions. There is one for each
    // non-empty slot, the repeated mask included: three here. The empty slot gets none.
    const std::vector<QString> scanning(host.captions.begin(), host.captions.end() - 1);
    EXPECT_EQ(scanning,
              (std::vector<QString>{
                  u"Prehľadávam "_s + QString::fromStdString(dir / "two/*.prn") + u"..."_s,
                  u"Prehľadávam "_s + QString::fromStdString(dir / "*.prn") + u"..."_s,
                  u"Prehľadávam "_s + QString::fromStdString(dir / "*.prn") + u"..."_s}));

    // The new file goes to the end of the queue even though its name sorts first: later ticks
    // append and never re-sort.
    WriteOldFile(dir / "0.prn", "x");
    Scan();
    EXPECT_EQ(grid.Names().size(), 5u);
    EXPECT_EQ(grid.Names().back(), dir / "0.prn");
    EXPECT_EQ(Closing(), u"Súbory: 5, +1"_s);
}

// A long scan hands the window its messages every slice of time, with the rows
// found so far already in the grid, in scan order; none twice.
TEST_F(PollServiceTest, LongScanAddsRowsInBatchesAndLetsTheWindowWork)
{
    Names expected;
    for (int i = 0; i < 10; ++i) {
        const std::string name = dir / ("f" + std::to_string(i) + ".prn");
        WriteOldFile(name, "x");
        expected.push_back(name);
    }
    // *.PRN matches the same ten files again, so each name must still appear only once.
    Patterns({dir / "*.prn", dir / "*.PRN"});
    std::vector<std::size_t> rowsSeen;
    // Each time the window gets to work, this records how many rows it could already see, and
    // charges 10 ms of clock time for the work.
    host.onProcess = [&](int) {
        rowsSeen.push_back(grid.Names().size());
        now += 0.01; // the window's work takes time too
    };
    // Every look at the clock finds 10 ms gone: a slice holds three files.
    const double start = now;
    // A separate service whose clock gains 10 ms per reading, so the time slices run out during
    // the scan. The fixture's own service plays no part in this test.
    PollService slow{host, grid, timer, printer, [this] { return now += 0.01; }};
    host.paused = PauseState::Paused;
    slow.ScanAndPrint();

    EXPECT_EQ(grid.Names(), expected);
    EXPECT_GT(now - start, 0.0);
    // Ten files in slices of three give at least four chances to work. The first comes before all
    // rows are in, the counts never fall, and the last one sees all ten.
    ASSERT_GE(rowsSeen.size(), 4u);
    EXPECT_LT(rowsSeen.front(), expected.size()) << "the window ran before the scan ended";
    EXPECT_TRUE(std::is_sorted(rowsSeen.begin(), rowsSeen.end()));
    EXPECT_EQ(rowsSeen.back(), expected.size());
}

// Written two ways, a folder once queued each file twice, and printed it twice.
TEST_F(PollServiceTest, FolderSpelledDifferentlyQueuesTheFileOnce)
{
    WriteOldFile(dir / "a.prn", "x");
    // The same folder written four ways: plain, with "/./", with "//sub/..", and with an
    // upper-case mask. Only one row is expected, under the plain spelling.
    Patterns(
        {dir / "*.prn", dir.Path() + "/./*.prn", dir.Path() + "//sub/../*.prn", dir / "*.PRN"});
    Scan();
    EXPECT_EQ(grid.Names(), (Names{dir / "a.prn"}));
}

TEST_F(PollServiceTest, SizeIsWholeKilobytes)
{
    // Sizes are rounded down to whole kilobytes: 1023 B gives 0, 2047 B gives 1, and 5000 B (about
    // 4.88 KB) gives 4.
    const std::pair<int, const char *> cases[] = {
        {0, "0"}, {1023, "0"}, {1024, "1"}, {2047, "1"}, {5000, "4"}};
    for (const auto &[bytes, kb] : cases)
        WriteOldFile(dir / (std::to_string(bytes) + ".prn"), std::string(std::size_t(bytes), 'x'));
    Scan();
    // Six rows: the header plus the five files.
    ASSERT_EQ(grid.RowCount(), 6);
    for (int row = 1; row < grid.RowCount(); ++row) {
        // Each file's stem is its byte count, which finds the expected size for that row whatever
        // the row order.
        const std::string name = std::filesystem::path(grid.Name(row)).stem().string();
        const auto it = std::find_if(std::begin(cases), std::end(cases), [&](const auto &c) {
            return std::to_string(c.first) == name;
        });
        ASSERT_NE(it, std::end(cases));
        EXPECT_EQ(grid.Size(row), QString::fromLatin1(it->second)) << name;
    }
}

TEST_F(PollServiceTest, OnlyVisibleRegularFilesAreQueued)
{
    // Of everything matching *.prn, only LIST1.PRN (a case-insensitive match) and link.prn (a
    // symlink to a regular file) are queued. The hidden name, the folder, the FIFO, the link to a
    // folder and the dangling link are not.
    WriteOldFile(dir / "LIST1.PRN", "x");
    WriteOldFile(dir / ".hidden.prn", "x");
    WriteOldFile(dir / "target.txt", "x");
    std::filesystem::create_directory(dir / "folder.prn");
    ASSERT_EQ(mkfifo((dir / "fifo.prn").c_str(), 0644), 0);
    std::filesystem::create_symlink(dir / "target.txt", dir / "link.prn");
    std::filesystem::create_symlink(dir / "folder.prn", dir / "folderlink.prn");
    std::filesystem::create_symlink(dir / "nothing", dir / "dangling.prn");

    Scan();
    // link.prn is expected before LIST1.PRN, an order plain byte comparison would not give.
    // processed is 1 because one pattern was scanned.
    EXPECT_EQ(grid.Names(), (Names{dir / "link.prn", dir / "LIST1.PRN"}));
    EXPECT_EQ(host.processed, 1);
}

TEST_F(PollServiceTest, BareMaskUsesTheCurrentFolder)
{
    WriteOldFile(dir / "here.prn", "text\n");
    // A mask without a folder is resolved against the working directory at scan time. The test
    // changes the directory only around the tick and restores it afterwards.
    Patterns({"*.prn"});
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    service.ScanAndPrint();
    std::filesystem::current_path(previous);

    // Queued under its absolute name, as the window shows the folder.
    EXPECT_EQ(printer.Title(), QString::fromStdString(dir / "here.prn"));
    // The line ending is dropped: one sheet holding one line.
    EXPECT_EQ(printer.Sheets(), (std::vector<std::vector<std::string>>{{"text"}}));
    EXPECT_FALSE(Exists(dir / "here.prn"));
    // Only the header is left: the file was scanned, printed and removed from the queue in the
    // same tick.
    EXPECT_EQ(grid.RowCount(), 1);
}

TEST_F(PollServiceTest, NameThatIsNotUtf8IsQueuedPrintedAndDeletedByItsBytes)
{
    // Latin-1 bytes in the name are not valid UTF-8. The service has to open, print and delete the
    // file by its raw bytes.
    const std::string name = dir / "\xe9t\xe9.prn";
    WriteOldFile(name, "text\n");
    service.ScanAndPrint();
    EXPECT_EQ(printer.calls.back(), "EndDoc");
    EXPECT_FALSE(Exists(name));
    // The title shows the name as QFile::decodeName renders it, while the file itself is found by
    // its bytes.
    EXPECT_EQ(printer.Title(), QFile::decodeName(QByteArray::fromStdString(name)));
    // Queued and printed within one tick, so both the count and the change are zero.
    EXPECT_EQ(Closing(), u"Súbory: 0, +0"_s);
}

TEST_F(PollServiceTest, PrintedFileIsClaimedAndItsRowRemoved)
{
    // A '%' in the name must reach the title and captions unchanged, beside a page caption that
    // does use a format.
    WriteOldFile(dir / "a%s.prn", "text\n");
    WriteOldFile(dir / "b.prn", "more\n");
    service.ScanAndPrint();

    const QString shown = QString::fromStdString(dir / "a%s.prn");
    EXPECT_EQ(printer.Title(), shown);
    // Two captions appear while printing: one naming the file, and one with the page being drawn.
    EXPECT_TRUE(std::find(host.captions.begin(), host.captions.end(), u"Tlačím \""_s + shown + u'"')
                != host.captions.end());
    EXPECT_TRUE(std::find(host.captions.begin(), host.captions.end(),
                          u"Tlačím \""_s + shown + u"\", strana 1..."_s)
                != host.captions.end());
    EXPECT_FALSE(Exists(dir / "a%s.prn"));
    // The printed file leaves the folder by being moved into the hidden folder with its content
    // intact, not by being deleted.
    EXPECT_EQ(Claimed(), Names{"text\n"});
    EXPECT_EQ(grid.Names(), Names{dir / "b.prn"});
    // One file prints per tick: b waits in the first data row and is selected.
    EXPECT_EQ(grid.selected, 1);
    EXPECT_EQ(Closing(), u"Súbory: 1, +1"_s);
    EXPECT_TRUE(boxes.shown.empty());
    // Another file waits: the next tick comes at once, not after Timer seconds.
    EXPECT_EQ(timer.soon, std::vector<int>{0});

    service.ScanAndPrint();
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.fixedRows, 0);
    // A negative change is written with two spaces before the minus, where a positive one has a
    // single space before the plus.
    EXPECT_EQ(Closing(), u"Súbory: 0,  -1"_s);
    EXPECT_EQ(Claimed(), (Names{"more\n", "text\n"}));
    // The queue is now empty, and the fake's list of early ticks asked for still holds just the
    // one request.
    EXPECT_EQ(timer.soon, std::vector<int>{0});
}

// A printout of the history printed again goes to the printer it was printed
// on; the current printer stays current for every other file, and a printer
// gone meanwhile leaves the file to the current one.
TEST_F(PollServiceTest, AFileGivenItsOwnPrinterPrintsThereAndOnlyThere)
{
    printer.names = {u"Kancelária"_s, u"Sklad"_s, u"PDF"_s};
    printer.index = 0;
    struct Case {
        const char *name;
        QString recorded;
        QString printedOn;
    };
    // The recorded printer is spelled exactly, differs only in letter case, is missing, or is
    // absent from printer.names. The last two print on the current printer.
    const Case cases[] = {
        {"a.prn", u"PDF"_s, u"PDF"_s},
        {"b.prn", u"sklad"_s, u"Sklad"_s}, // as the list spells it, letter case aside
        {"c.prn", QString(), u"Kancelária"_s},
        {"d.prn", u"Zmazaná"_s, u"Kancelária"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteOldFile(dir / c.name, "text\n");
        // PrintOn assigns the printer before the tick that prints the file. The tick itself must
        // never change which printer is current.
        service.PrintOn(dir / c.name, c.recorded);
        service.ScanAndPrint();
        EXPECT_FALSE(Exists(dir / c.name));
        EXPECT_EQ(printer.index, 0) << "the current printer stays current";
        HistoryRecord printed;
        // The last history record for this queued name belongs to this case. The printer it names
        // is the one the job actually went to.
        for (const HistoryRecord &r : ReadHistory(dir / ".velotyp"))
            if (r.queuedName == dir / c.name)
                printed = r;
        EXPECT_EQ(QString::fromStdString(printed.printer), c.printedOn);
    }
}

TEST_F(PollServiceTest, StatusLineNamesThePdfFileWritten)
{
    WriteOldFile(dir / "a.prn", "text\n");
    printer.pdfFile = u"/home/ja/Documents/Velotyp/a.pdf"_s;
    service.ScanAndPrint();
    EXPECT_TRUE(host.Caption().endsWith(u"hod. – PDF: /home/ja/Documents/Velotyp/a.pdf"_s))
        << host.Caption().toStdString();
    // It stays while nothing else prints (a tick comes every second)...
    service.ScanAndPrint();
    EXPECT_TRUE(host.Caption().endsWith(u"PDF: /home/ja/Documents/Velotyp/a.pdf"_s))
        << host.Caption().toStdString();
    // ...and goes with the next printout that wrote no PDF file.
    WriteOldFile(dir / "b.prn", "text\n");
    printer.pdfFile.clear();
    // A printout that wrote no PDF takes the PDF note off the caption, which again ends with the
    // time.
    service.ScanAndPrint();
    EXPECT_FALSE(Exists(dir / "b.prn"));
    EXPECT_TRUE(host.Caption().endsWith(u"hod."_s)) << host.Caption().toStdString();
}

TEST_F(PollServiceTest, EmptyQueueReportsNoChange)
{
    service.ScanAndPrint();
    // An empty queue begins no document on the printer at all.
    EXPECT_EQ(Closing(), u"Súbory: 0, +0"_s);
    EXPECT_TRUE(printer.calls.empty());
}

TEST_F(PollServiceTest, PausedTickQueuesButDoesNotPrint)
{
    WriteOldFile(dir / "a.prn", "text\n");
    // Paused: the scan still queues and the caption still counts, but no job begins.
    host.paused = PauseState::Paused;
    service.ScanAndPrint();
    EXPECT_TRUE(printer.calls.empty());
    EXPECT_EQ(grid.Names(), Names{dir / "a.prn"});
    EXPECT_EQ(Closing(), u"Súbory: 1, +1"_s);
}

// A file that cannot be printed yet keeps its row at the head while the files
// behind it print, and the status line and the tray's hint say why it waits.
TEST_F(PollServiceTest, RecentlyModifiedFileWaitsAtTheHeadWithoutHoldingBackTheRest)
{
    // Seconds since the last change; negative: dated in the future.
    const std::pair<int, bool> cases[] = {{0, false}, {-1, false}, {3, true}, {-3600, true}};
    for (const auto &[age, prints] : cases) {
        WriteOldFile(dir / "a.prn", "text\n");
        WriteOldFile(dir / "b.prn", "next\n");
        // 0 s and 1 s ahead still count as changing. 3 s old prints, and so does a date an hour
        // ahead.
        AgeFile(dir / "a.prn", age);
        printer.calls.clear();
        service.ScanAndPrint();
        EXPECT_EQ(printer.Title(), QString::fromStdString(dir / (prints ? "a.prn" : "b.prn")))
            << age;
        EXPECT_EQ(Exists(dir / "a.prn"), !prints) << age;
        // While a waits, b behind it must be printed in the same tick.
        EXPECT_FALSE(Exists(dir / "b.prn") && prints == false) << age;
        EXPECT_EQ(grid.Names(), Names{dir / (prints ? "b.prn" : "a.prn")}) << age;
        // The same waiting reason goes to the tray hint and to the end of the caption. Both are
        // empty when nothing waits.
        const QString why = prints ? QString() : u"Čaká: a.prn sa práve mení"_s;
        EXPECT_EQ(host.hint, why) << age;
        EXPECT_TRUE(host.Caption().endsWith(prints ? u"hod."_s : why))
            << host.Caption().toStdString();
        // Empty the queue for the next case.
        grid.rows.resize(1);
        std::filesystem::remove(dir / "a.prn");
        std::filesystem::remove(dir / "b.prn");
    }
}

TEST_F(PollServiceTest, FileHeldOpenForWritingWaitsAtTheHeadUntilClosed)
{
    WriteOldFile(dir / "a.prn", "text\n");
    WriteOldFile(dir / "b.prn", "next\n");
    WriteOldFile(dir / "c.prn", "last\n");
    {
        // The Writer holds a.prn open while in scope. a stays at the head, b prints, and c follows
        // on the next tick, since each tick prints one file.
        Writer writer(dir / "a.prn");
        service.ScanAndPrint();
        EXPECT_EQ(grid.Names(), (Names{dir / "a.prn", dir / "c.prn"}));
        EXPECT_FALSE(Exists(dir / "b.prn"));
        // A file that is still being written is no error: no message box, only the hint and the
        // caption.
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(host.hint, u"Čaká: a.prn ešte zapisuje iný program"_s);
        EXPECT_TRUE(host.Caption().endsWith(u" – Čaká: a.prn ešte zapisuje iný program"_s))
            << host.Caption().toStdString();
        service.ScanAndPrint();
        EXPECT_EQ(grid.Names(), Names{dir / "a.prn"});
    }
    // Once the writer has closed it, the next tick prints a.prn and clears the hint.
    service.ScanAndPrint();
    EXPECT_FALSE(Exists(dir / "a.prn"));
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(host.hint, QString());
}

TEST_F(PollServiceTest, FileThatMayNotBeReadWaitsAndSaysSo)
{
    WriteOldFile(dir / "a.prn", "secret\n");
    WriteOldFile(dir / "b.prn", "next\n");
    // Mode 0 makes the file unreadable to anyone but root, so the tick runs through
    // RunBoundByPermissions, and the test is skipped when that cannot run.
    ASSERT_EQ(::chmod((dir / "a.prn").c_str(), 0), 0);
    // What the tick saw comes back as strings: the queue, whether b was printed, and the hint,
    // which names the file and the missing read permission.
    const ChildReport r = RunBoundByPermissions([this] {
        service.ScanAndPrint();
        Names facts = grid.Names();
        facts.push_back(Exists(dir / "b.prn") ? "b kept" : "b printed");
        facts.push_back(host.hint.toStdString());
        return facts;
    });
    if (!r.ran)
        GTEST_SKIP() << r.why;
    EXPECT_EQ(r.facts,
              (Names{dir / "a.prn", "b printed", "Čaká: a.prn – nemám právo čítať súbor"}));
    EXPECT_TRUE(Exists(dir / "a.prn"));
}

// Nothing that is not a printout may be printed and then deleted.
TEST_F(PollServiceTest, FileThatIsNoTextLeavesTheQueueWithAMessageAndStays)
{
    // Bytes that begin like an executable program and go on with zeros. They must be refused, left
    // untouched, and must not hold back b.
    const std::string elf = "\x7f"
                            "ELF\x02\x01\x01"
                            + std::string(200, '\0');
    WriteOldFile(dir / "a.prn", elf);
    WriteOldFile(dir / "b.prn", "next\n");
    service.ScanAndPrint();
    EXPECT_EQ(ReadWholeFile(dir / "a.prn"), elf);
    EXPECT_FALSE(Exists(dir / "b.prn"));
    EXPECT_EQ(printer.Title(), QString::fromStdString(dir / "b.prn"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The single message names the refused file and says it is not a printout.
    EXPECT_TRUE(boxes.shown[0].text.contains(QString::fromStdString(dir / "a.prn")));
    EXPECT_TRUE(boxes.shown[0].text.contains(u"nie je tlačový výstup"_s));
    // The refused file has no row any more; only the header is left.
    EXPECT_EQ(grid.RowCount(), 1);

    // It is not queued again, and says so only once, until it changes.
    service.ScanAndPrint();
    service.ScanAndPrint();
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(boxes.shown.size(), 1u);
    // New content makes it a changed file, so the next scan queues it again.
    WriteOldFile(dir / "a.prn", "now a printout\n");
    Scan();
    EXPECT_EQ(grid.Names(), Names{dir / "a.prn"});
}

// A refused file shows in the history with its reason, once for each of its
// versions however often the program starts again and refuses it.
TEST_F(PollServiceTest, ARefusedFileIsInTheHistoryOnceWithItsReason)
{
    const std::string elf = "\x7f"
                            "ELF\x02\x01\x01"
                            + std::string(200, '\0');
    WriteOldFile(dir / "a.prn", elf);
    // The history is read afresh at every call, so each check sees what the ticks wrote to disk.
    auto refusals = [&] {
        std::vector<HistoryRecord> found;
        for (const HistoryRecord &r : ReadHistory(dir / ".velotyp"))
            if (r.result == HistoryResult::Refused)
                found.push_back(r);
        return found;
    };
    service.ScanAndPrint();
    ASSERT_EQ(refusals().size(), 1u);
    EXPECT_EQ(refusals()[0].queuedName, dir / "a.prn");
    // The record keeps the file's size, and an empty claimedName, since nothing was moved into the
    // hidden folder.
    EXPECT_EQ(refusals()[0].bytes, static_cast<long long>(elf.size()));
    EXPECT_EQ(refusals()[0].reason, "spustiteľný program");
    EXPECT_TRUE(refusals()[0].claimedName.empty());
    EXPECT_EQ(ReadWholeFile(dir / "a.prn"), elf) << "left where it is";

    {
        // The next start refuses it again, and records nothing new.
        FakeHost otherHost;
        FakeGrid otherGrid;
        // A second service with its own window and grid, scanning the same folder and the same
        // history on disk.
        PollService restarted{otherHost, otherGrid, timer, printer, [this] { return now; }};
        restarted.ScanAndPrint();
    }
    EXPECT_EQ(refusals().size(), 1u);

    // Doubled content is another version of the file, which gets a record of its own.
    WriteOldFile(dir / "a.prn", elf + elf);
    service.ScanAndPrint();
    EXPECT_EQ(refusals().size(), 2u) << "another version, another record";
}

// Noise that passes the check yet would feed sheet after sheet with nothing
// on them is refused the same way: nothing printed, nothing claimed, the
// file left where it is until it changes.
TEST_F(PollServiceTest, FileThatWouldFeedBlankSheetsIsRefusedAndStays)
{
    // 300 form feeds before a single line of text.
    const std::string blank = std::string(300, '\f') + "end\n";
    WriteOldFile(dir / "a.prn", blank);
    service.ScanAndPrint();
    EXPECT_EQ(ReadWholeFile(dir / "a.prn"), blank);
    // No job was finished and nothing was claimed: the file stays where it is and its row is
    // dropped.
    EXPECT_EQ(printer.Count("EndDoc"), 0);
    EXPECT_EQ(Claimed(), Names{});
    EXPECT_EQ(grid.RowCount(), 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains(u"nie je tlačový výstup"_s));

    service.ScanAndPrint();
    // One BeginDoc over both ticks: the unchanged file is not tried again after the first refusal.
    EXPECT_EQ(printer.Count("BeginDoc"), 1);
    WriteOldFile(dir / "a.prn", "now a printout\n");
    service.ScanAndPrint();
    EXPECT_EQ(printer.Count("EndDoc"), 1);
    EXPECT_FALSE(Exists(dir / "a.prn"));
}

TEST_F(PollServiceTest, LinkToAnotherOwnersFileIsNotQueued)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving the target to another owner needs root";
    const std::string secret = dir / "secret";
    WriteOldFile(secret, "root only\n");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    std::filesystem::create_symlink(secret, dir / "a.prn");
    // The link itself is given to another owner, while its target stays root's with mode 0600.
    ASSERT_EQ(::lchown((dir / "a.prn").c_str(), 65534, 65534), 0);
    std::filesystem::create_symlink(dir / "mine", dir / "b.prn");
    WriteOldFile(dir / "mine", "mine\n");
    Scan();
    // Only b.prn, a link to a file of the scanning user, is queued.
    EXPECT_EQ(grid.Names(), Names{dir / "b.prn"});
}

TEST_F(PollServiceTest, FileAnotherUserStillWritesWaitsUntilClosed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's writer needs root to start";
    NoLeaseCapability noLease;
    WriteOldFile(dir / "b.prn", "next\n");
    Scan();
    // Seen from its first write on: the watch, not the lease, knows it is open.
    Producer producer(dir / "a.prn", "first half\n", true);
    ASSERT_TRUE(producer.Ok());
    // Dated 5 s back, so age alone would let it print. It must wait because it is still open.
    AgeFile(dir / "a.prn", 5);
    service.ScanAndPrint();
    service.ScanAndPrint();
    // Over two ticks only b prints; a keeps the head of the queue.
    EXPECT_EQ(printer.Sheets(), (std::vector<std::vector<std::string>>{{"next"}}));
    EXPECT_EQ(grid.Names(), Names{dir / "a.prn"});
    producer.Release();
    // Released and dated back again, it prints on the next tick with the content written so far.
    AgeFile(dir / "a.prn", 5);
    service.ScanAndPrint();
    EXPECT_EQ(printer.Sheets(), (std::vector<std::vector<std::string>>{{"first half"}}));
    EXPECT_FALSE(Exists(dir / "a.prn"));
}

TEST_F(PollServiceTest, ProgramsOwnFilesAndThePdfFolderAreNeverQueued)
{
    // The INI file and the PDF printer's output beside it, and this very
    // executable, all matched by patterns that take every name.
    Settings().iniPath = dir / "velotyp.ini";
    WriteOldFile(dir / "velotyp.ini", "[System]\n");
    WriteOldFile(dir / "list.prn", "text\n");
    std::filesystem::create_directory(dir / "pdf");
    WriteOldFile(dir / "pdf/list.pdf", "%PDF-1.4\n");
    // readlink does not add a terminating zero. The buffer starts zeroed and one byte is held back
    // for it.
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // *.* would take the INI file and list.prn; the second mask covers the PDF output folder; the
    // third is the running executable itself.
    Patterns({dir / "*.*", dir / "pdf/*.*", self});
    Scan();
    EXPECT_EQ(grid.Names(), Names{dir / "list.prn"});
}

TEST_F(PollServiceTest, PatternOnASystemFolderIsNeverScanned)
{
    // Scanned with printing paused only: nothing there could be printed or
    // deleted even if the refusal failed.
    Patterns({"/etc/*.*", "/usr/bin/*", dir / "*.prn"});
    WriteOldFile(dir / "a.prn", "text\n");
    Scan();
    EXPECT_EQ(grid.Names(), Names{dir / "a.prn"});
}

// How the user answers the retry question, and whether a.prn should still be in the folder and the
// queue afterwards.
struct FailedCase {
    const char *what;
    MsgAnswer answer;
    bool kept;
};

class PollServiceFailed : public PollServiceTest,
                          public ::testing::WithParamInterface<FailedCase> {};

TEST_P(PollServiceFailed, AsksWhetherToTryAgain)
{
    WriteOldFile(dir / "a.prn", "text\n");
    printer.failEndDoc = true;
    // The fake message box hands back these answers in order, one per box shown.
    boxes.answers = {GetParam().answer};
    service.ScanAndPrint();

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              u"Chyba pri tlači súboru \""_s + QString::fromStdString(dir / "a.prn")
                  + u"\".\nTlačový server úlohu neprijal.\n\nZopakovať tlač? Inak sa súbor"
                    u" odloží do histórie: z priečinka zmizne a jeho kópia ostane v histórii."_s);
    EXPECT_EQ(boxes.shown[0].caption, u"Chyba tlače"_s);
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::None);
    // Yes keeps the file and its row for another try. No claims it unprinted into the hidden
    // folder.
    EXPECT_EQ(Exists(dir / "a.prn"), GetParam().kept);
    EXPECT_EQ(grid.RowCount(), GetParam().kept ? 2 : 1);
    // "Nie" hands the file over unprinted: it is claimed, not lost.
    EXPECT_EQ(Claimed(), GetParam().kept ? Names{} : Names{"text\n"});
}

TEST_F(PollServiceTest, FailedJobWaitsBeforeItsNextTry)
{
    WriteOldFile(dir / "a.prn", "text\n");
    printer.failEndDoc = true;
    boxes.answers = {MsgAnswer::Yes, MsgAnswer::Yes, MsgAnswer::Yes};
    service.ScanAndPrint();
    ASSERT_EQ(boxes.shown.size(), 1u);

    // (seconds later, jobs begun by then): the ticks within 15 s, then within
    // 30 s, scan, keep the file in its row, say why it waits and print nothing.
    const std::pair<double, int> ticks[] = {{1, 1}, {13, 1}, {1.5, 2}, {29, 2}, {1.5, 3}};
    for (const auto &[later, jobs] : ticks) {
        now += later;
        service.ScanAndPrint();
        EXPECT_EQ(printer.Count("BeginDoc"), jobs) << now;
        EXPECT_EQ(grid.Names(), (Names{dir / "a.prn"})) << now;
    }
    // One box for each failed try: at 0 s, 15.5 s and 46 s.
    EXPECT_EQ(boxes.shown.size(), 3u);

    now += 1;
    service.ScanAndPrint();
    EXPECT_TRUE(host.Caption().endsWith(u"Čaká: a.prn – tlač zlyhala, skúsim ju znova neskôr"_s))
        << host.Caption().toStdString();

    printer.failEndDoc = false;
    // At 108 s, 62 s after the last try, the retry succeeds and the queue empties.
    now += 61;
    service.ScanAndPrint();
    EXPECT_EQ(grid.Names(), Names{});
}

TEST_F(PollServiceTest, FileWaitingAfterAFailedJobDoesNotHoldBackTheOthers)
{
    WriteOldFile(dir / "a.prn", "text\n");
    WriteOldFile(dir / "b.prn", "next\n");
    printer.failEndDoc = true;
    boxes.answers = {MsgAnswer::Yes};
    service.ScanAndPrint();
    ASSERT_EQ(boxes.shown.size(), 1u);

    // a.prn waits out its pause in the first row; b.prn behind it prints and
    // leaves by the usual way, claimed and drained at once.
    printer.failEndDoc = false;
    // At 1 s, b prints while a is still inside its 15 s wait.
    now += 1;
    service.ScanAndPrint();
    EXPECT_EQ(printer.Sheets(), (std::vector<std::vector<std::string>>{{"next"}}));
    EXPECT_EQ(grid.Names(), Names{dir / "a.prn"});
    EXPECT_EQ(Claimed(), Names{"next\n"});
    EXPECT_FALSE(Exists(dir / "b.prn"));
    EXPECT_TRUE(host.Caption().endsWith(u"Čaká: a.prn – tlač zlyhala, skúsim ju znova neskôr"_s))
        << host.Caption().toStdString();

    // At 16 s, 15 s after a's failure, a is retried, prints and is claimed.
    now += 15;
    service.ScanAndPrint();
    EXPECT_EQ(grid.Names(), Names{});
    EXPECT_EQ(Claimed(), (Names{"next\n", "text\n"}));
}

const FailedCase kFailedCases[] = {
    {"YesKeepsTheFile", MsgAnswer::Yes, true},
    {"NoTreatsItAsPrinted", MsgAnswer::No, false},
};

INSTANTIATE_TEST_SUITE_P(Answers, PollServiceFailed, ::testing::ValuesIn(kFailedCases),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(PollServiceTest, AbortedOrVanishedFileLeavesTheQueueOnly)
{
    WriteOldFile(dir / "a-gone.prn", "text\n");
    WriteOldFile(dir / "b-closing.prn", "l1\nl2\n");
    Scan();
    // A file removed after queueing just leaves the queue, with no message.
    std::filesystem::remove(dir / "a-gone.prn");
    service.ScanAndPrint();
    EXPECT_EQ(grid.Names(), Names{dir / "b-closing.prn"});
    EXPECT_TRUE(boxes.shown.empty());

    // The window starts closing during the job. The job is aborted, the row goes, and the file
    // stays on disk.
    host.onProcess = [this](int) { host.closing = true; };
    service.ScanAndPrint();
    EXPECT_EQ(printer.calls.back(), "Abort");
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_TRUE(Exists(dir / "b-closing.prn"));
    EXPECT_TRUE(boxes.shown.empty());
}

class PollServiceUnclaimable : public PollServiceTest,
                               public ::testing::WithParamInterface<bool> {};

TEST_P(PollServiceUnclaimable, PrintedFileThatCannotBeClaimedIsNotPrintedAgain)
{
    // Parameter: whether a user sits at a window. It decides whether the queue pauses after the
    // message.
    const bool attended = GetParam();
    boxes.attended = attended;
    WriteOldFile(dir / "a.prn", "text\n");
    WriteOldFile(dir / "b.prn", "next\n");
    Scan();
    // Makes a.prn impossible to move out of dir. The test is skipped when neither way is
    // available.
    Undeletable lock(dir / "a.prn", dir.Path());
    if (!lock.Works())
        GTEST_SKIP() << "neither the immutable attribute nor a read-only bind mount is available";

    // a.prn printed but could not be claimed, which raises exactly one message.
    service.ScanAndPrint();
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The immutable attribute refuses the move; a read-only mount is read-only.
    const QString text = boxes.shown[0].text;
    EXPECT_TRUE(text.startsWith(u"Vytlačený súbor \""_s + QString::fromStdString(dir / "a.prn")
                                + u"\" sa nepodarilo vymazať. \n"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"oprávnenie"_s) || text.contains(u"len na čítanie"_s))
        << text.toStdString();
    EXPECT_FALSE(text.contains(u"Pravdepodobne"_s)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(u"Vymažte ho ručne."_s)) << text.toStdString();
    EXPECT_EQ(boxes.shown[0].caption, u"Chyba pri odstraňovaní súboru"_s);
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::None);
    // Paused where a user can resume; without a window the queue goes on.
    EXPECT_EQ(host.paused, attended ? PauseState::Paused : PauseState::Running);
    EXPECT_TRUE(Exists(dir / "a.prn"));
    EXPECT_EQ(grid.Names(), Names{dir / "b.prn"});

    // Unchanged, it is not queued again, and the message is not repeated.
    host.paused = PauseState::Running;
    for (int tick = 0; tick < 3; ++tick)
        service.ScanAndPrint();
    // Two jobs in all, a once and b once: the unchanged a is not printed again, and its message is
    // not repeated.
    EXPECT_EQ(printer.Count("BeginDoc"), 2);
    EXPECT_EQ(printer.Sheets(), (std::vector<std::vector<std::string>>{{"next"}}));
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(boxes.shown.size(), 1u);

    // It grows: only what is new prints.
    lock.Undo();
    // Appended after the lock is lifted. Only the new line prints, so the part already sent is not
    // sent twice.
    const int fd = open((dir / "a.prn").c_str(), O_WRONLY | O_APPEND);
    ASSERT_EQ(write(fd, "more\n", 5), 5);
    close(fd);
    AgeFile(dir / "a.prn");
    service.ScanAndPrint();
    EXPECT_EQ(printer.Sheets(), (std::vector<std::vector<std::string>>{{"more"}}));
    EXPECT_FALSE(Exists(dir / "a.prn"));
    EXPECT_EQ(boxes.shown.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Window, PollServiceUnclaimable, ::testing::Bool(), [](const auto &info) {
    return std::string(info.param ? "Desktop" : "Headless");
});

TEST_F(PollServiceTest, PlainFileNamedLikeTheHiddenFolderIsNamedAsTheCause)
{
    // A plain file takes the hidden folder's name, so nothing printed in dir can be claimed.
    WriteFile(dir / ".velotyp", "not a folder\n");
    WriteOldFile(dir / "a.prn", "text\n");
    service.ScanAndPrint();
    ASSERT_EQ(boxes.shown.size(), 1u);
    const QString text = boxes.shown[0].text;
    EXPECT_TRUE(text.contains(u"súbor s menom .velotyp, ktorý nie je priečinok"_s))
        << text.toStdString();
    EXPECT_TRUE(Exists(dir / "a.prn"));
    // The file in the way is left untouched.
    EXPECT_EQ(ReadWholeFile(dir / ".velotyp"), "not a folder\n");
}

// A folder whose printed files could not be taken out of it is said once,
// before anything in it prints; the other folders go on printing, and once
// the folder is fixed its files print and the cause is cleared.
TEST_F(PollServiceTest, AFolderThatCannotTakeItsPrintedFilesIsReportedBeforeTheyPrint)
{
    TempDir other{"service-other"};
    Patterns({dir / "*.prn", other / "*.prn"});
    WriteFile(dir / ".velotyp", "not a folder\n");
    WriteOldFile(dir / "a.prn", "blocked\n");
    WriteOldFile(other / "b.prn", "free\n");
    // Three ticks: the other folder's b prints, a waits at the head, and the cause is reported
    // only once.
    for (int tick = 0; tick < 3; ++tick)
        service.ScanAndPrint();
    EXPECT_EQ(printer.Sheets(), (std::vector<std::vector<std::string>>{{"free"}}));
    EXPECT_EQ(grid.Names(), Names{dir / "a.prn"});
    ASSERT_EQ(boxes.shown.size(), 1u) << "said once while it lasts";
    EXPECT_TRUE(boxes.shown[0].text.contains(QString::fromStdString(dir.Path())));
    EXPECT_TRUE(boxes.shown[0].text.contains(u"nie je priečinok"_s));
    EXPECT_TRUE(host.Caption().endsWith(u"Čaká: a.prn – z jeho priečinka sa vytlačený súbor"
                                        u" nedá odložiť"_s))
        << host.Caption().toStdString();

    std::filesystem::remove(dir / ".velotyp");
    service.ScanAndPrint();
    EXPECT_FALSE(Exists(dir / "a.prn"));
    EXPECT_EQ(Claimed(), Names{"blocked\n"});
    // Once the folder can take files again, its cause is cleared under the key for the folder's
    // path with a trailing slash.
    EXPECT_NE(std::find(host.cleared.begin(), host.cleared.end(),
                        FolderNotClaimableKey(dir.Path() + "/")),
              host.cleared.end());
}

// The same for a folder the user may not write to: nothing of it prints
// first only to stay behind.
TEST_F(PollServiceTest, AFolderThatMayNotBeWrittenIsReportedAndNothingInItPrints)
{
    TempDir other{"service-other"};
    Patterns({dir / "*.prn", other / "*.prn"});
    WriteOldFile(dir / "a.prn", "blocked\n");
    WriteOldFile(other / "b.prn", "free\n");
    // The ticks run with dir not writable. The facts come back as strings.
    const ChildReport r = RunWithoutWriteAccess(dir.Path(), [&] {
        service.ScanAndPrint();
        service.ScanAndPrint();
        Names facts = grid.Names();
        facts.push_back(std::to_string(printer.Count("BeginDoc")) + " job");
        facts.push_back(std::to_string(boxes.shown.size()) + " report");
        facts.push_back(Exists(dir / "a.prn") ? "a kept" : "a gone");
        return facts;
    });
    if (!r.ran)
        GTEST_SKIP() << r.why;
    // The one job is b. a is kept and never printed, since it could not be claimed afterwards.
    EXPECT_EQ(r.facts, (Names{dir / "a.prn", "1 job", "1 report", "a kept"}));
}

TEST(UnclaimableCauseTest, EachCauseGetsItsOwnSentence)
{
    struct Case {
        const char *name;
        int error;
        const char16_t *words;
    } cases[] = {
        {"a file in the way", kNameTaken, u"nie je priečinok"},
        {"no permission", kLocked, u"chýba oprávnenie"},
        {"a read-only file system", kReadOnlyFileSystem, u"len na čítanie"},
        {"a full disk", kNoSpace, u"nie je miesto"},
        {"anything else", kErrnoBase + EIO, u"Číslo chyby: 1005."},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(UnclaimableCause(c.error).contains(QString::fromUtf16(c.words))) << c.name;
}

TEST_F(PollServiceTest, FirstTickSaysWhichIniFileIsInUseOnce)
{
    struct Case {
        const char *name;
        bool attended;
        bool onStderr;
    } cases[] = {{"with a window", true, false}, {"without one", false, true}};
    for (const Case &c : cases) {
        boxes.attended = c.attended;
        Settings().iniNote = u"Nastavenia zo súboru /x/velotyp.ini (vedľa programu)."_s;
        // A fresh service for each case, so that each case has its own first tick.
        PollService fresh{host, grid, timer, printer, [this] { return now; }};
        ::testing::internal::CaptureStderr();
        fresh.ScanAndPrint();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(host.Caption().endsWith(u" – "_s + Settings().iniNote)) << c.name;
        EXPECT_EQ(said.find("/x/velotyp.ini") != std::string::npos, c.onStderr) << c.name;
        ::testing::internal::CaptureStderr();
        fresh.ScanAndPrint();
        // The second tick says nothing on stderr and drops the note from the caption.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_FALSE(host.Caption().contains(u"velotyp.ini"_s)) << c.name;
    }
}

TEST_F(PollServiceTest, FileThatGrewWhilePrintingIsPrintedOnce)
{
    const std::string path = dir / "a.prn";
    WriteOldFile(path, "first\n");
    bool appended = false;
    // Before the first draw, a second line is appended. It goes into the same job, so the claim
    // holds both lines.
    printer.canvas.beforeDraw = [&] {
        if (!appended) {
            appended = true;
            const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
            ASSERT_EQ(write(fd, "second\n", 7), 7);
            close(fd);
        }
    };
    service.ScanAndPrint();
    EXPECT_EQ(printer.calls.back(), "EndDoc");
    EXPECT_EQ(printer.Sheets(), (std::vector<std::vector<std::string>>{{"first", "second"}}));
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(Claimed(), Names{"first\nsecond\n"});
    EXPECT_TRUE(boxes.shown.empty());

    // Even after the claims are dated back and 10 s pass, the claimed content is not printed
    // again.
    AgeClaims();
    now += 10;
    service.ScanAndPrint();
    EXPECT_EQ(printer.Count("EndDoc"), 1);
    EXPECT_EQ(grid.RowCount(), 1);
}

TEST_F(PollServiceTest, WriterStillHoldingThePrintedFileLosesNothing)
{
    const std::string path = dir / "LPT1.PRN";
    WriteOldFile(path, "one\n");
    int fd = -1;
    // The producer opens the file while it prints, as a program re-opening
    // LPT1.PRN to append does, and writes only after the claim.
    printer.canvas.beforeDraw = [&] {
        if (fd < 0)
            fd = open(path.c_str(), O_WRONLY | O_APPEND);
    };
    service.ScanAndPrint();
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(Exists(path));
    ASSERT_EQ(write(fd, "two\n", 4), 4);
    AgeClaims();
    service.ScanAndPrint();
    // While the writer still holds the claim open, its new line is not printed.
    EXPECT_EQ(printer.Count("BeginDoc"), 1) << "printed while its writer still held it";
    close(fd);
    AgeClaims();
    service.ScanAndPrint();
    // Once closed, only the new part prints as a second job and becomes a claim of its own, beside
    // the full first claim.
    EXPECT_EQ(printer.Count("EndDoc"), 2);
    EXPECT_EQ(printer.Sheets(), (std::vector<std::vector<std::string>>{{"two"}}));
    EXPECT_EQ(Claimed(), (Names{"one\ntwo\n", "two\n"}));
}

struct ChangeCase {
    const char *what;
    std::function<void(const std::string &path)> change;
    // Each case changes a.prn once, just before the first draw, and gives the single job the
    // printer should end up with.
    std::vector<std::vector<std::string>> sent; // the one job the printer got
};

class PollServiceChange : public PollServiceTest,
                          public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(PollServiceChange, FileChangedWhilePrintingIsSentOnceAsItIsNow)
{
    const std::string path = dir / "a.prn";
    WriteOldFile(path, "old 1\nold 2\n");
    bool changed = false;
    printer.canvas.beforeDraw = [&] {
        if (!changed) {
            changed = true;
            GetParam().change(path);
        }
    };
    service.ScanAndPrint();
    // Should the file still be in the folder, dating it back lets the following ticks treat it as
    // finished.
    if (Exists(path))
        AgeFile(path);
    now += 10;
    service.ScanAndPrint();
    service.ScanAndPrint();
    // Over three ticks and 10 s, exactly one job ends, holding the file as it was at the time of
    // printing.
    EXPECT_EQ(printer.Count("EndDoc"), 1);
    EXPECT_EQ(printer.Sheets(), GetParam().sent);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_TRUE(boxes.shown.empty());
}

const ChangeCase kChangeCases[] = {
    {"TruncatedAndRewritten",
     [](const std::string &p) {
         // Truncated and rewritten in place: the job sent is the new content.
         const int fd = open(p.c_str(), O_WRONLY | O_TRUNC);
         ASSERT_EQ(write(fd, "new 1\nnew 2\n", 12), 12);
         close(fd);
     },
     {{"new 1", "new 2"}}},
    {"OnlyTheTimestamp", [](const std::string &p) { AgeFile(p, 0); }, {{"old 1", "old 2"}}},
};

INSTANTIATE_TEST_SUITE_P(Changes, PollServiceChange, ::testing::ValuesIn(kChangeCases),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(PollServiceTest, FailureToBeginPrintingEndsTheTickWithTheQueueUnchanged)
{
    WriteOldFile(dir / "a.prn", "text\n");
    printer.failBeginDoc = true;
    // A failing BeginDoc throws PlatformError out of the tick. The service is left idle and the
    // queue and file unchanged, so the next tick prints normally.
    EXPECT_THROW(service.ScanAndPrint(), PlatformError);
    EXPECT_FALSE(service.Busy());
    EXPECT_EQ(grid.Names(), Names{dir / "a.prn"});
    EXPECT_TRUE(Exists(dir / "a.prn"));

    printer.failBeginDoc = false;
    service.ScanAndPrint();
    EXPECT_FALSE(Exists(dir / "a.prn"));
}

TEST_F(PollServiceTest, TickWhileBusyOrWhileTheDialogIsOpenChangesNothing)
{
    WriteOldFile(dir / "a.prn", "text\n");
    const std::function<void()> whileBusy = [&] {
        // TickScope marks the service busy for as long as it lives, so the tick inside it returns
        // at once.
        PollService::TickScope busy(service);
        service.ScanAndPrint();
    };
    const std::function<void()> whileSetupOpen = [&] {
        service.SetSetupOpen(true);
        service.ScanAndPrint();
        service.SetSetupOpen(false);
    };
    for (const auto &tick : {whileBusy, whileSetupOpen}) {
        tick();
        // Not even a scan caption appears: both ticks return before scanning.
        EXPECT_TRUE(host.captions.empty());
        EXPECT_EQ(grid.RowCount(), 1);
        EXPECT_TRUE(printer.calls.empty());
    }
}

TEST_F(PollServiceTest, NestedTickDuringAJobReturnsAtOnce)
{
    WriteOldFile(dir / "a.prn", "l1\nl2\n");
    WriteOldFile(dir / "b.prn", "x\n");
    std::size_t captionsBefore = 0;
    std::size_t captionsAfter = 0;
    // On the first window work during the job, a nested tick must return without adding captions.
    host.onProcess = [&](int) {
        if (printer.Printing() && captionsBefore == 0) {
            captionsBefore = host.captions.size();
            service.ScanAndPrint();
            captionsAfter = host.captions.size();
        }
    };
    service.ScanAndPrint();
    EXPECT_NE(captionsBefore, 0u);
    EXPECT_EQ(captionsAfter, captionsBefore);
    EXPECT_EQ(std::count(printer.calls.begin(), printer.calls.end(), "BeginDoc"), 1);
    // Only one job began; b waits for a later tick.
    EXPECT_EQ(grid.Names(), Names{dir / "b.prn"});
}

TEST_F(PollServiceTest, ChangeCountsDeletionsDuringTheTick)
{
    for (const char *name : {"a.prn", "b.prn", "c.prn", "d.prn"})
        WriteOldFile(dir / name, "x\n");
    Scan();
    WriteOldFile(dir / "e.prn", "x\n");
    // While the scan runs the user deletes the last two queued files.
    bool deleted = false;
    host.onProcess = [&](int) {
        if (!deleted) {
            deleted = true;
            // Rows 4 and 3 are d and c. The higher row goes first, so row 3 still means c.
            grid.selected = 4;
            service.DeleteSelected();
            grid.selected = 3;
            service.DeleteSelected();
        }
    };
    service.ScanAndPrint();
    // + e.prn, - d.prn, - c.prn, - a.prn printed.
    EXPECT_EQ(grid.Names(), (Names{dir / "b.prn", dir / "e.prn"}));
    // 4 queued, +e, then -d, -c, and -a printed, leaves 2 rows: a change of -2.
    EXPECT_EQ(Closing(), u"Súbory: 2,  -2"_s);
}

TEST_F(PollServiceTest, DeleteSelectedRemovesTheFileAndItsRow)
{
    for (const char *name : {"a.prn", "b.prn", "c.prn"})
        WriteOldFile(dir / name, std::string(std::size_t(name[0] - 'a') * 1024, 'x'));
    Scan();

    // No selection, the header and a row past the end all do nothing, without a beep.
    for (int row : {-1, 0, 4}) {
        grid.selected = row;
        service.DeleteSelected();
    }
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(boxes.beeps, 0);

    grid.selected = 2;
    service.DeleteSelected();
    EXPECT_FALSE(Exists(dir / "b.prn"));
    // A deleted file is claimed into the hidden folder, not destroyed.
    EXPECT_EQ(Claimed(), Names{std::string(1024, 'x')});
    EXPECT_EQ(grid.Names(), (Names{dir / "a.prn", dir / "c.prn"}));
    EXPECT_EQ(grid.Size(1), u"0"_s);
    EXPECT_EQ(grid.Size(2), u"2"_s);

    // A file that cannot be deleted beeps and keeps its row.
    std::filesystem::remove(dir / "c.prn");
    grid.selected = 2;
    service.DeleteSelected();
    EXPECT_EQ(boxes.beeps, 1);
    EXPECT_EQ(grid.RowCount(), 3);

    // A deleted file that comes back is queued again.
    grid.selected = 1;
    service.DeleteSelected();
    WriteOldFile(dir / "a.prn", "again");
    Scan();
    // Re-created after deletion, a.prn is queued again behind c.prn.
    EXPECT_EQ(grid.Names(), (Names{dir / "c.prn", dir / "a.prn"}));
}

TEST_F(PollServiceTest, DeleteAllGoesPastAFileThatCannotBeDeleted)
{
    for (const char *name : {"a.prn", "b.prn", "c.prn"})
        WriteOldFile(dir / name, "x");
    Scan();
    std::filesystem::remove(dir / "b.prn");
    service.DeleteAll();
    EXPECT_EQ(boxes.beeps, 1);
    // DeleteAll beeps once for the missing b.prn, keeps its row, and deletes the rest.
    EXPECT_EQ(grid.Names(), Names{dir / "b.prn"});
    EXPECT_FALSE(Exists(dir / "a.prn"));
    EXPECT_FALSE(Exists(dir / "c.prn"));

    grid.rows.resize(1);
    service.DeleteAll();
    // With only the header left, DeleteAll has nothing to do and does not beep.
    EXPECT_EQ(boxes.beeps, 1);
}

TEST_F(PollServiceTest, FileBeingPrintedCannotBeDeletedFromTheQueue)
{
    for (const char *name : {"a.prn", "b.prn", "c.prn"})
        WriteOldFile(dir / name, "l1\nl2\n");
    Scan();
    bool done = false;
    host.onProcess = [&](int) {
        // While a.prn prints, deleting its row beeps, and DeleteAll skips it with a second beep
        // while deleting b and c.
        if (printer.Printing() && !done) {
            done = true;
            grid.selected = 1;
            service.DeleteSelected();
            service.DeleteAll();
        }
    };
    service.ScanAndPrint();
    EXPECT_EQ(boxes.beeps, 2);
    EXPECT_EQ(printer.Sheets(), (std::vector<std::vector<std::string>>{{"l1", "l2"}}));
    EXPECT_FALSE(Exists(dir / "a.prn"));
    EXPECT_FALSE(Exists(dir / "b.prn"));
    EXPECT_FALSE(Exists(dir / "c.prn"));
    EXPECT_EQ(grid.RowCount(), 1);
    // All three files left during the tick: a printed, b and c deleted.
    EXPECT_EQ(Closing(), u"Súbory: 0,  -3"_s);
}

TEST_F(PollServiceTest, ContextMenuOpensOnDataRowsOnly)
{
    for (const char *name : {"a.prn", "b.prn"})
        WriteOldFile(dir / name, "x");
    Scan();
    const std::pair<int, bool> cases[] = {
        {-1, false}, {0, false}, {1, true}, {2, true}, {3, false}};
    for (const auto &[row, opens] : cases) {
        grid.selected = 0;
        EXPECT_EQ(service.ContextPopupAt(row), opens) << row;
        EXPECT_EQ(grid.selected, opens ? row : 0) << row;
    }
}

TEST_F(PollServiceTest, PollTimerRunsOnTheTimerSetting)
{
    Setting(Key::Timer).number = 7;
    service.StartPollTimer(5);
    // The interval comes from the Timer setting in milliseconds (7 s gives 7000), not from the
    // argument, which only PollTimerSeconds reports.
    EXPECT_EQ(timer.intervals, std::vector<int>{7000});
    EXPECT_EQ(service.PollTimerSeconds(), 5);
    EXPECT_TRUE(service.PollTimerRunning());

    service.StartPollTimer(9);
    // Starting while running first stops the running timer.
    EXPECT_EQ(timer.stopped, std::vector<int>{7});
    EXPECT_EQ(timer.intervals, (std::vector<int>{7000, 7000}));

    for (int stop : {0, -3}) {
        service.StartPollTimer(stop);
        EXPECT_FALSE(service.PollTimerRunning());
        // A non-positive argument stops the timer but keeps the seconds from the last start.
        // Stopping at -3 records no second stop, since nothing was running.
        EXPECT_EQ(service.PollTimerSeconds(), 9);
    }
    EXPECT_EQ(timer.stopped, (std::vector<int>{7, 8}));

    // Refused by the system, or a setting of 0: no ticks, nothing to stop later.
    timer.refuse = true;
    service.StartPollTimer(5);
    EXPECT_FALSE(service.PollTimerRunning());
    timer.refuse = false;
    Setting(Key::Timer).number = 0;
    service.StartPollTimer(5);
    EXPECT_FALSE(service.PollTimerRunning());
    // The refused start still asked for an interval; the Timer=0 start did not.
    EXPECT_EQ(timer.intervals.size(), 3u);
    EXPECT_EQ(timer.stopped.size(), 2u);
}

// Each way a file leaves the queue writes one record into its folder's log.
TEST_F(PollServiceTest, EveryFileThatLeavesTheQueueGetsItsHistoryRecord)
{
    printer.names = {u"Kancelária"_s, u"PDF"_s};
    printer.index = 0;
    WriteOldFile(dir / "printed.prn", "one\n\ftwo\n");
    WriteOldFile(dir / "refused.prn", "no\n");
    WriteOldFile(dir / "x-deleted.prn", "del\n");
    WriteOldFile(dir / "y-all.prn", "all\n");
    service.ScanAndPrint(); // printed.prn
    printer.failEndDoc = true;
    boxes.answers = {MsgAnswer::No};
    service.ScanAndPrint(); // refused.prn, "Nie"
    grid.selected = 1;
    service.DeleteSelected(); // x-deleted.prn, Ctrl+Del
    service.DeleteAll();      // y-all.prn
    ASSERT_EQ(grid.RowCount(), 1);

    const struct {
        const char *name;
        HistoryResult result;
        int pages;
        const char *printer;
        const char *bytes;
    } expected[] = {
        {"printed.prn", HistoryResult::Printed, 2, "Kancelária", "one\n\ftwo\n"},
        {"refused.prn", HistoryResult::Discarded, 0, "Kancelária", "no\n"},
        {"x-deleted.prn", HistoryResult::Deleted, 0, "", "del\n"},
        {"y-all.prn", HistoryResult::Deleted, 0, "", "all\n"},
    };
    // Records come in the order the files left the queue.
    const std::vector<HistoryRecord> records = ReadHistory(dir / ".velotyp");
    ASSERT_EQ(records.size(), std::size(expected));
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(records[i].queuedName, dir / expected[i].name);
        EXPECT_EQ(records[i].result, expected[i].result);
        EXPECT_EQ(records[i].pages, expected[i].pages);
        // A discarded job keeps the printer it failed on, while deletions name no printer. The two
        // pages come from the single form feed.
        EXPECT_EQ(records[i].printer, expected[i].printer);
        EXPECT_EQ(records[i].bytes, long(std::strlen(expected[i].bytes)));
        // Every record's claim holds the original bytes, whichever way the file left the queue.
        EXPECT_EQ(ReadWholeFile(records[i].ClaimedPath()), expected[i].bytes);
    }
}

// The tick keeps the hidden folder within HistoryDays and HistoryMB: a purged
// claim's record is marked, and records older than the days kept go (a day at
// least, so that HistoryDays=0 still shows today's printouts).
TEST_F(PollServiceTest, PurgeThroughTheTickMarksAndDropsRecords)
{
    const struct {
        const char *ini;
        // HistoryDays=0 still keeps one day, so the 3-day-old record goes. HistoryMB=0 drops every
        // claim, but the old record stays within the default days.
        bool oldRecordStays; // three days old: within the days kept or not
    } cases[] = {
        {"[System]\nHistoryDays=0\n", false},
        {"[System]\nHistoryMB=0\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ini);
        std::filesystem::remove_all(dir / ".velotyp");
        Settings().iniPath.clear(); // the defaults keep everything new
        WriteOldFile(dir / "list.prn", "text\n");
        service.ScanAndPrint();
        // A printout of three days ago whose claim is still there.
        HistoryRecord old;
        // Three days ago, past the single day kept for HistoryDays=0.
        old.time = std::time(nullptr) - 3 * 86400;
        old.queuedName = dir / "old.prn";
        old.claimedName = "20261214-080000-old.prn";
        WriteFile(dir / ".velotyp" + "/" + old.claimedName, "old\n");
        ASSERT_TRUE(AppendHistory(dir / ".velotyp", &old));
        ASSERT_EQ(ReadHistory(dir / ".velotyp").size(), 2u);

        Settings().iniPath = dir / "velotyp.ini";
        WriteFile(dir / "velotyp.ini", c.ini);
        now += ClaimWatch::kQuietSeconds + 1; // no longer watched for a writer
        service.ScanAndPrint();

        // Either setting purges every claim. Every record left is marked purged.
        EXPECT_EQ(Claimed(), Names{});
        Names left;
        for (const HistoryRecord &r : ReadHistory(dir / ".velotyp")) {
            EXPECT_TRUE(r.purged) << r.queuedName;
            left.push_back(r.queuedName);
        }
        const Names kept =
            c.oldRecordStays ? Names{dir / "list.prn", dir / "old.prn"} : Names{dir / "list.prn"};
        EXPECT_EQ(left, kept);
    }
}

} // namespace
