// Which route a queued file prints by, and what the queue says of it.

#include "service/routing.h"

#include "service/pollservice.h"
#include "servicefakes.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Qt::StringLiterals;

namespace {

class RoutingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettings();
        Settings().iniPath = temp / "velotyp.ini";
        Setting(Key::Path1).text = temp / "a/*.prn";
        Setting(Key::Path2).text = temp / "a/*.lp2";
        Setting(Key::Path3).text = "";
        Setting(Key::Path4).text = temp / "b/*";
        Setting(Key::Printer).text = "laser";
        WriteFile(Settings().iniPath,
                  "[Path2]\nPrinter=matrix\nRaw=1\n[Path4]\nPrinter=laser\nCodepage=852\n");
    }
    void TearDown() override { ResetSettings(); }

    TempDir temp{"routing"};
};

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

    EXPECT_FALSE(service.ReleaseHeld(temp / "a/other.lp2"));
    ASSERT_TRUE(service.ReleaseHeld(temp / "a/held.lp2"));
    service.ScanAndPrint();
    EXPECT_EQ(grid.Names(), std::vector<std::string>{});
    EXPECT_EQ(printer.Count("EndDoc"), 2);

    // The same name written anew is held again.
    now += 10;
    WriteOldFile(temp / "a/held.lp2", "held again\n");
    service.ScanAndPrint();
    EXPECT_EQ(grid.Names(), (std::vector<std::string>{temp / "a/held.lp2"}));
    EXPECT_EQ(printer.Count("EndDoc"), 2);
}

} // namespace
