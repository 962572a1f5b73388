// Which route a queued file prints by, and what the queue says of it.

#include "service/routing.h"

#include "service/pagerange.h"
#include "service/pollservice.h"
#include "servicefakes.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Each test runs against a fresh copy of the global settings, and TearDown resets them again so
// later tests never see these routes. SetUp gives four path patterns, leaves Path3 empty and makes
// laser the default printer. The ini then gives route 2 the matrix printer with raw output and
// route 4 code page 852.
class RoutingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettings();
        // The ini path is set first because WriteFile below writes to it, so the per-route
        // sections are read from a file inside this test's own folder.
        Settings().iniPath = temp / "velotyp.ini";
        Setting(Key::Path1).text = temp / "a/*.prn";
        Setting(Key::Path2).text = temp / "a/*.lp2";
        // An empty Path3 lets the cases show that such a pattern is skipped: a file in b still
        // finds route 4.
        Setting(Key::Path3).text = "";
        Setting(Key::Path4).text = temp / "b/*";
        Setting(Key::Printer).text = "laser";
        WriteFile(Settings().iniPath,
                  "[Path2]\nPrinter=matrix\nRaw=1\n[Path4]\nPrinter=laser\nCodepage=852\n");
    }
    void TearDown() override { ResetSettings(); }

    // The member is built with the fixture, before SetUp runs, so SetUp can already build paths
    // from it.
    TempDir temp{"routing"};
};

// Route 0 means no pattern found the file, and the caption then names the default printer passed
// in. The order of patterns decides, letter case does not, and "*" matches neither hidden names
// nor subfolders. For a/label.lp2, *.prn fails and *.lp2 matches, so it takes route 2; the [Path2]
// section then makes the caption "matrix, bez úprav".
TEST_F(RoutingTest, TheFirstPatternThatFindsAFileIsItsRoute)
{
    struct Case {
        const char *name;
        std::string file;
        int route;
        QString caption;
    } cases[] = {
        {"the first pattern", temp / "a/list.prn", 1, u"Tlačiareň: laser"_s},
        {"any letter case", temp / "a/LIST.PRN", 1, u"Tlačiareň: laser"_s},
        {"a route of its own, raw", temp / "a/label.lp2", 2, u"Tlačiareň: matrix, bez úprav"_s},
        {"an empty pattern is skipped", temp / "b/x.prn", 4, u"Tlačiareň: laser"_s},
        {"no hidden files", temp / "b/.x", 0, u"Tlačiareň: laser"_s},
        {"not in a subfolder", temp / "a/c/list.prn", 0, u"Tlačiareň: laser"_s},
        {"no pattern at all", temp / "c/list.prn", 0, u"Tlačiareň: laser"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RouteNumberOf(c.file), c.route) << c.name;
        EXPECT_EQ(RouteCaption(c.file, u"laser"_s), c.caption) << c.name;
    }
}

TEST_F(RoutingTest, AHeldFileWaitsForTheUsersDecisionWhileOthersPrint)
{
    // Replacing the ini leaves only Path2 held, so held.lp2 (route 2) waits while list.prn (route
    // 1) prints.
    WriteFile(Settings().iniPath, "[Path2]\nHold=1\n");
    std::filesystem::create_directory(temp / "a");
    WriteOldFile(temp / "a/held.lp2", "held\n");
    WriteOldFile(temp / "a/list.prn", "list\n");
    FakeHost host;
    FakeGrid grid;
    FakeTimer timer;
    FakePrinter printer;
    printer.names = {u"laser"_s};
    FakeMessages boxes;
    // The service reads the time from this variable; each tick moves it 10 forward. After three
    // scans only the held file is still queued, and exactly one job has ended.
    double now = 0;
    PollService service{host, grid, timer, printer, [&now] { return now; }};

    for (int tick = 0; tick < 3; ++tick) {
        service.ScanAndPrint();
        now += 10;
    }
    EXPECT_EQ(grid.Names(), (std::vector<std::string>{temp / "a/held.lp2"}));
    EXPECT_EQ(printer.Count("EndDoc"), 1);
    EXPECT_TRUE(service.Held(temp / "a/held.lp2"));
    EXPECT_TRUE(host.Caption().contains(u"held.lp2 – čaká na vaše rozhodnutie"_s))
        << host.Caption().toStdString();

    // Releasing a name that is not held returns false. Releasing the held one lets the next scan
    // print it, so the queue empties and the job count reaches 2.
    EXPECT_FALSE(service.ReleaseHeld(temp / "a/other.lp2"));
    ASSERT_TRUE(service.ReleaseHeld(temp / "a/held.lp2"));
    service.ScanAndPrint();
    EXPECT_EQ(grid.Names(), std::vector<std::string>{});
    EXPECT_EQ(printer.Count("EndDoc"), 2);

    // The same name written anew is held again.
    now += 10;
    // Writing the released name again at a later time makes it a new arrival: it is held again and
    // the job count stays at 2.
    WriteOldFile(temp / "a/held.lp2", "held again\n");
    service.ScanAndPrint();
    EXPECT_EQ(grid.Names(), (std::vector<std::string>{temp / "a/held.lp2"}));
    EXPECT_EQ(printer.Count("EndDoc"), 2);
}

// The verb and the noun follow the Slovak plural: 1 takes "čaká súbor", 2 to 4 take "čakajú
// súbory", and 5 or more, 21 included, take "čaká súborov".
TEST(HeldTextTest, CountsFilesAsSlovakDoes)
{
    const std::pair<int, QString> cases[] = {
        {1, u"na vaše rozhodnutie čaká 1 súbor"_s},
        {2, u"na vaše rozhodnutie čakajú 2 súbory"_s},
        {4, u"na vaše rozhodnutie čakajú 4 súbory"_s},
        {5, u"na vaše rozhodnutie čaká 5 súborov"_s},
        {21, u"na vaše rozhodnutie čaká 21 súborov"_s},
    };
    for (const auto &[files, text] : cases)
        EXPECT_EQ(HeldText(files), text) << files;
}

// The host hears how many files wait for a decision as soon as the number
// changes: a deleted, released or printed file no longer waits.
TEST_F(RoutingTest, HeldFilesAreCountedForTheStatusLineAndTheTray)
{
    WriteFile(Settings().iniPath, "[Path2]\nHold=1\n");
    std::filesystem::create_directory(temp / "a");
    for (const char *name : {"one.lp2", "two.lp2", "three.lp2"})
        WriteOldFile(temp / ("a/" + std::string(name)), "held\n");
    FakeHost host;
    FakeGrid grid;
    FakeTimer timer;
    FakePrinter printer;
    printer.names = {u"laser"_s};
    FakeMessages boxes;
    PollService service{host, grid, timer, printer};
    // Returns the 1-based grid row of a file, or one past the last row if the file is not queued.
    const auto rowOf = [&](const char *name) {
        const std::vector<std::string> names = grid.Names();
        return int(std::find(names.begin(), names.end(), temp / ("a/" + std::string(name)))
                   - names.begin())
               + 1;
    };

    // The steps run in order on one shared service. Each step checks that the host's count matches
    // HeldCount and that the status line contains the given text.
    struct Step {
        const char *what;
        std::function<void()> act;
        int held;
        QString caption; // a part of the status line after it
    } steps[] = {
        {"files are counted while printing is paused",
         [&] {
             // Even while paused, a scan counts the three held files.
             host.paused = PauseState::Paused;
             service.ScanAndPrint();
         },
         3, u"Na vaše rozhodnutie čakajú 3 súbory"_s},
        {"a deleted file at once",
         [&] {
             grid.SetSelectedRow(rowOf("one.lp2"));
             // The count sent to the host drops at once, but the status line keeps its earlier
             // text until the next scan.
             service.DeleteSelected();
         },
         2, u"Na vaše rozhodnutie čakajú 3 súbory"_s},
        {"a released file at once", [&] { ASSERT_TRUE(service.ReleaseHeld(temp / "a/two.lp2")); },
         1, u"Na vaše rozhodnutie čakajú 3 súbory"_s},
        {"the one left is named once it is the first to wait",
         [&] {
             // Once the scan runs, the released two.lp2 prints and three.lp2, now first to wait,
             // is named.
             host.paused = PauseState::Running;
             service.ScanAndPrint();
         },
         1, u"Čaká: three.lp2 – čaká na vaše rozhodnutie"_s},
        {"a file printed at once",
         [&] { EXPECT_EQ(service.PrintNow(temp / "a/three.lp2", PageRange()), QString()); }, 0,
         u"Súbory: 0"_s},
    };
    for (const Step &step : steps) {
        step.act();
        EXPECT_EQ(host.held, step.held) << step.what;
        EXPECT_EQ(service.HeldCount(), step.held) << step.what;
        EXPECT_TRUE(host.Caption().contains(step.caption))
            << step.what << ": " << host.Caption().toStdString();
    }
    // The two jobs are two.lp2, printed by the running scan, and three.lp2, printed by PrintNow;
    // one.lp2 was deleted.
    EXPECT_EQ(printer.Count("EndDoc"), 2);
    EXPECT_EQ(grid.Names(), std::vector<std::string>{});
}

// The preview's "Tlačiť" and the grid's "Vytlačiť" must not report a job the
// printer did not take as printed: the file stays, and stays held.
TEST_F(RoutingTest, PrintingAHeldFileNowThatFailsSaysSoAndKeepsIt)
{
    WriteFile(Settings().iniPath, "[Path2]\nHold=1\n");
    std::filesystem::create_directory(temp / "a");
    const std::string held = temp / "a/held.lp2";
    WriteOldFile(held, "held\n");
    FakeHost host;
    FakeGrid grid;
    FakeTimer timer;
    FakePrinter printer;
    printer.names = {u"laser"_s};
    // The printer fails when the job ends, and the message box that follows is answered Yes.
    printer.failEndDoc = true;
    FakeMessages boxes;
    boxes.answers = {MsgAnswer::Yes}; // print it again later
    PollService service{host, grid, timer, printer};
    service.ScanAndPrint();

    // The error text comes back, and the file stays queued, on disk and held.
    EXPECT_EQ(service.PrintNow(held, PageRange()), u"tlač zlyhala"_s);
    EXPECT_EQ(grid.Names(), std::vector<std::string>{held});
    EXPECT_TRUE(Exists(held));
    EXPECT_TRUE(service.Held(held));
}

} // namespace
