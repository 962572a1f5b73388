// Deciding a held file from outside the window: finding it by the name given,
// the request an instance serving its folder takes, and the decision carried
// out by the caller when no instance serves the folder.

#include "platform/folderlock.h"
#include "platform/names.h"
#include "service/decidehere.h"
#include "service/decisionrequest.h"
#include "service/heldfiles.h"
#include "service/historylog.h"
#include "service/pollservice.h"
#include "servicefakes.h"
#include "tempdir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

using namespace Qt::StringLiterals;

namespace {

using Status = DecisionAnswer::Status;

class HeldDecisionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettings();
        Settings().iniPath = temp / "velotyp.ini";
        std::filesystem::create_directory(temp / "a");
        std::filesystem::create_directory(temp / "other");
        Setting(Key::Path1).text = temp / "a/*.prn";
        Setting(Key::Path2).text = temp / "a/*.lp2";
        Setting(Key::Printer).text = "laser";
        // The ini file gives route 2 Hold=1, so .lp2 files wait for a decision while .prn files on
        // route 1 print at once; the cases below rely on that split.
        WriteFile(Settings().iniPath, "[Path2]\nHold=1\n");
        // The fake printer offers the printer the settings name, so a release can actually print.
        printer.names = {u"laser"_s};
    }
    void TearDown() override { ResetSettings(); }

    // Decisions are logged in the hidden folder of a, so every check of history reads there.
    std::vector<HistoryRecord> History() const { return ReadHistory(temp / "a/.velotyp"); }

    TempDir temp{"held"};
    FakePrinter printer;
    FakeMessages boxes;
};

TEST_F(HeldDecisionTest, ANameFindsAHeldFileOnlyInsideAWatchedFolder)
{
    // There is one file for each outcome: held.lp2 is held, plain.prn sits on a route that prints
    // at once, other.txt matches no mask and the hidden file is skipped. The files in other/ carry
    // a watched name but lie in a folder nobody watches.
    WriteOldFile(temp / "a/held.lp2", "held\n");
    WriteOldFile(temp / "a/plain.prn", "plain\n");
    WriteOldFile(temp / "a/other.txt", "other\n");
    WriteOldFile(temp / "a/.hidden.lp2", "hidden\n");
    WriteOldFile(temp / "other/held.lp2", "elsewhere\n");
    WriteOldFile(temp / "other/only.lp2", "elsewhere only\n");
    // The link names folder a another way; the lookup has to resolve it to the same folder, so the
    // found case still reports temp/a/.
    std::filesystem::create_directory_symlink(temp / "a", temp / "link");
    const QString before = QDir::currentPath();
    // Running from other/ makes relative paths resolve from there. held.lp2 is still found because
    // a bare name is looked for in the watched folders, while only.lp2 exists only here and so
    // counts as not watched.
    ASSERT_TRUE(QDir::setCurrent(ShownName(temp / "other")));

    struct Case {
        const char *name;
        std::string given;
        HeldLookup found;
    } cases[] = {
        {"a bare name in a watched folder", "held.lp2", HeldLookup::Found},
        {"its whole path", temp / "a/held.lp2", HeldLookup::Found},
        {"a relative path", "../a/held.lp2", HeldLookup::Found},
        {"the folder spelled another way", temp / "link/./held.lp2", HeldLookup::Found},
        {"a route that does not hold", temp / "a/plain.prn", HeldLookup::NotHeld},
        {"no such file", temp / "a/gone.lp2", HeldLookup::Missing},
        {"no such bare name anywhere", "gone.lp2", HeldLookup::Missing},
        {"a folder nobody watches", temp / "other/held.lp2", HeldLookup::NotWatched},
        {"a bare name found in the current folder only", "only.lp2", HeldLookup::NotWatched},
        {"a name no mask matches", temp / "a/other.txt", HeldLookup::NotWatched},
        {"a hidden file", temp / "a/.hidden.lp2", HeldLookup::NotWatched},
        {"out of the folder", temp / "a/..", HeldLookup::Escapes},
        {"the folder itself", temp / "a/", HeldLookup::Escapes},
        {"nothing", "", HeldLookup::Escapes},
    };
    for (const Case &c : cases) {
        HeldFile file;
        EXPECT_EQ(int(FindHeldFile(c.given, &file)), int(c.found)) << c.name;
        if (c.found == HeldLookup::Found) {
            // However the name was spelled, a found file reports the same queued name, the folder
            // with its trailing slash, and route 2.
            EXPECT_EQ(file.queuedName, temp / "a/held.lp2") << c.name;
            EXPECT_EQ(file.folder, temp / "a/") << c.name;
            EXPECT_EQ(file.route, 2) << c.name;
        } else {
            // Every failure text begins with the name as the user gave it, so the message points
            // at what was typed.
            EXPECT_TRUE(HeldLookupText(c.found, c.given).startsWith(ShownName(c.given))) << c.name;
        }
    }
    QDir::setCurrent(before);
}

// What an instance serving the folder answers, each request handed over as
// velotyp-print hands it while the instance's ticks run.
TEST_F(HeldDecisionTest, TheInstanceServingTheFolderDecidesAsItsQueueWould)
{
    for (const char *name : {"one.lp2", "two.lp2"})
        WriteOldFile(temp / ("a/" + std::string(name)), "held\n");
    WriteOldFile(temp / "a/plain.prn", "plain\n");
    FakeHost host;
    // While paused, the service queues files but prints nothing, so the released file is still
    // waiting when the decisions are checked and prints only after the pause ends below.
    host.paused = PauseState::Paused;
    FakeGrid grid;
    FakeTimer timer;
    double now = 0;
    // The service reads its time from now, which the loops below advance by hand.
    PollService service{host, grid, timer, printer, [&now] { return now; }};
    service.ScanAndPrint();
    ASSERT_EQ(grid.Names().size(), 3u);
    // The first scan lists all three files; only the two .lp2 files are held.
    ASSERT_EQ(service.HeldCount(), 2);

    // Cases run in order against the same service, so heldAfter carries over: 2 held, 1 after the
    // release, still 1 when the repeat is refused, 0 after the discard, and no change after that.
    struct Case {
        const char *name;
        HeldDecision decision;
        const char *file;
        Status status;
        QString says;
        int heldAfter;
    } cases[] = {
        {"release", HeldDecision::Release, "one.lp2", Status::Done, u"uvoľnený"_s, 1},
        {"release twice", HeldDecision::Release, "one.lp2", Status::Refused, u"už je uvoľnený"_s,
         1},
        {"discard", HeldDecision::Discard, "two.lp2", Status::Done, u"zmazaný"_s, 0},
        {"a file its route prints at once", HeldDecision::Discard, "plain.prn", Status::Refused,
         u"nečaká na rozhodnutie"_s, 0},
        {"no such file", HeldDecision::Release, "gone.lp2", Status::NoSuchFile, u"nie je"_s, 0},
    };
    for (const Case &c : cases) {
        // The file is described as a caller would describe it, with route 2 even for plain.prn;
        // the instance judges it by its own queue and refuses it.
        const HeldFile file{temp / "a/", temp / ("a/" + std::string(c.file)), 2};
        auto answer = std::async(std::launch::async, [&file, &c] {
            return HandOverDecision(file, c.decision, 20000, 20000);
        });
        // HandOverDecision blocks on its own thread while this one ticks the service every 20 ms
        // with the clock one step further, so the request is taken on some tick; without ticks it
        // would wait out its limits.
        while (answer.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
            now += 1;
            service.ScanAndPrint();
        }
        const DecisionAnswer got = answer.get();
        EXPECT_EQ(int(got.status), int(c.status)) << c.name << ": " << got.text.toStdString();
        EXPECT_TRUE(got.text.contains(c.says)) << c.name << ": " << got.text.toStdString();
        EXPECT_EQ(service.HeldCount(), c.heldAfter) << c.name;
        EXPECT_EQ(host.held, c.heldAfter) << c.name;
    }
    EXPECT_EQ(printer.Count("BeginDoc"), 0) << "paused: nothing printed yet";
    EXPECT_FALSE(Exists(temp / "a/two.lp2"));
    // Only the discard has written a record so far; the release leaves none while nothing has
    // printed.
    const std::vector<HistoryRecord> history = History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].result, HistoryResult::Deleted);
    EXPECT_EQ(history[0].queuedName, temp / "a/two.lp2");

    // Let go, the released file prints with the rest; nothing is left over.
    host.paused = PauseState::Running;
    // Three ticks, ten steps apart, print the released one.lp2 and plain.prn: two documents in
    // all.
    for (int tick = 0; tick < 3; ++tick) {
        now += 10;
        service.ScanAndPrint();
    }
    EXPECT_EQ(printer.Count("EndDoc"), 2);
    EXPECT_EQ(grid.Names(), std::vector<std::string>{});
    // No request is left waiting and no answer file remains in the hidden folder, so a handed-over
    // decision leaves nothing behind.
    EXPECT_TRUE(WaitingRequests(temp / "a/").empty());
    for (const auto &entry : std::filesystem::directory_iterator(temp / "a/.velotyp"))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".answer-"))
            << entry.path().filename();
}

// A request names a file in its folder only: one naming a path, or saying
// nothing the instance knows, is refused without touching any file.
TEST_F(HeldDecisionTest, ARequestLeadingOutOfItsFolderIsRefused)
{
    WriteOldFile(temp / "a/one.lp2", "held\n");
    WriteOldFile(temp / "other/x.lp2", "elsewhere\n");
    FakeHost host;
    host.paused = PauseState::Paused;
    FakeGrid grid;
    FakeTimer timer;
    PollService service{host, grid, timer, printer};
    service.ScanAndPrint();

    struct Case {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"a path", "discard\n../other/x.lp2"},
        {"a hidden name", "discard\n.velotyp"},
        {"no name", "discard\n"},
        {"an unknown word", "print\none.lp2"},
    };
    // The test writes requests by hand under the names the hand-over uses. Each case takes a new
    // number, so an answer left by an earlier case cannot pass for this one.
    int id = 1;
    for (const Case &c : cases) {
        const std::string request = temp / "a/.velotyp/.decide-1-" + std::to_string(id);
        const std::string answer = temp / "a/.velotyp/.answer-1-" + std::to_string(id++);
        WriteFile(request, c.bytes);
        service.ScanAndPrint();
        EXPECT_FALSE(Exists(request)) << c.name;
        // One tick takes the request, removes it and writes an answer whose first line is the
        // refused status number.
        EXPECT_TRUE(ReadWholeFile(answer).starts_with(std::to_string(int(Status::Refused)) + "\n"))
            << c.name << ": " << ReadWholeFile(answer);
    }
    EXPECT_TRUE(Exists(temp / "other/x.lp2"));
    EXPECT_TRUE(Exists(temp / "a/one.lp2"));
    EXPECT_EQ(service.HeldCount(), 1);
}

// Nobody takes the request (an instance hangs, or is not the one polling):
// it is withdrawn and nothing changes.
TEST_F(HeldDecisionTest, ARequestNobodyTakesIsWithdrawn)
{
    WriteOldFile(temp / "a/one.lp2", "held\n");
    // With the folder's claim lock held here and no service ticking, nobody takes the request; the
    // short limits of 200 make it give up quickly.
    const FolderLock lock = LockClaimFolder(temp / "a/.velotyp");
    ASSERT_GE(lock.fd, 0);
    const DecisionAnswer answer =
        HandOverDecision({temp / "a/", temp / "a/one.lp2", 2}, HeldDecision::Discard, 200, 200);
    ReleaseFolderLock(lock.fd);
    EXPECT_EQ(int(answer.status), int(Status::Refused));
    EXPECT_TRUE(answer.text.contains(u"neprevzal"_s)) << answer.text.toStdString();
    EXPECT_TRUE(WaitingRequests(temp / "a/").empty());
    EXPECT_TRUE(Exists(temp / "a/one.lp2"));
}

// Without an instance the caller decides, as the window would: release prints
// and claims, discard claims; each leaves its history record. A failed print
// keeps the file.
TEST_F(HeldDecisionTest, WithoutAnInstanceTheDecisionIsCarriedOutHere)
{
    struct Case {
        const char *name;
        HeldDecision decision;
        bool printerFails;
        Status status;
        int printed;
        bool kept;
        std::vector<HistoryResult> history;
    } cases[] = {
        {"release", HeldDecision::Release, false, Status::Done, 1, false, {HistoryResult::Printed}},
        {"discard", HeldDecision::Discard, false, Status::Done, 0, false, {HistoryResult::Deleted}},
        {"release on a failing printer",
         HeldDecision::Release,
         true,
         Status::PrintFailed,
         0,
         true,
         {}},
    };
    for (const Case &c : cases) {
        // Folder a is made fresh for each case, so claimed files and history from the previous
        // case are not counted.
        std::filesystem::remove_all(temp / "a");
        std::filesystem::create_directory(temp / "a");
        WriteOldFile(temp / "a/one.lp2", "Held page\n");
        FakePrinter here;
        here.names = {u"laser"_s};
        here.failEndDoc = c.printerFails;
        FakeHost host;
        // The answer Yes keeps a failed file queued to print again later, which is why the failing
        // case expects the file to be kept.
        boxes.answers = {MsgAnswer::Yes}; // print it again later, should it fail
        const DecisionAnswer answer =
            DecideHere(host, here, {temp / "a/", temp / "a/one.lp2", 2}, c.decision);
        EXPECT_EQ(int(answer.status), int(c.status)) << c.name << ": " << answer.text.toStdString();
        // A failing printer still reaches EndDoc once before failing, so that call is taken off: 1
        // - 1 = 0 printed for the failing release.
        EXPECT_EQ(here.Count("EndDoc") - (c.printerFails ? 1 : 0), c.printed) << c.name;
        if (c.printed != 0) {
            EXPECT_EQ(here.Sheets(), (std::vector<std::vector<std::string>>{{"Held page"}}))
                << c.name;
        }
        EXPECT_EQ(Exists(temp / "a/one.lp2"), c.kept) << c.name;
        std::vector<HistoryResult> results;
        for (const HistoryRecord &record : History())
            results.push_back(record.result);
        // A failed print leaves no history record at all, while each finished decision leaves
        // exactly one.
        EXPECT_EQ(results, c.history) << c.name;
    }
}

} // namespace
