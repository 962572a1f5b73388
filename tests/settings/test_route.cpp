/*
 * Tests routes: a section named after a path pattern ([Path1] to [Path5]) whose keys override the
 * global values for that pattern. RouteOf reads the route's section from the INI file at
 * Settings().iniPath and takes the loaded global value for any key the section does not set.
 * WriteRouteKey and MoveRoutes edit those sections in place. The fixture points the settings at a
 * temporary INI and installs fake messages, so each test starts from reset settings and can check
 * that no message was shown.
 */
#include "settings/route.h"

#include "fakemessages.h"
#include "platform/messages.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Key;

namespace {

// An INI file as an older version wrote it, with a printer picked.
const char kBeforeRoutes[] = "[Font]\n"
                             "PICA=Courier New=12\n"
                             "ELITE=Courier New=10\n"
                             "CONDENS=Courier New=7\n"
                             "NARROW=Courier New=6\n"
                             "WIDE=Courier New=12\n"
                             "HIGH=Courier New=24\n"
                             "BIG=Courier New=24\n"
                             "[Path]\n"
                             "Path1=*.prn\n"
                             "Path2=lpt2/*.txt\n"
                             "Path3=\n"
                             "Path4=\n"
                             "Path5=\n"
                             "[System]\n"
                             "Timer=5\n"
                             "Minimize=1\n"
                             "TrayIcon=1\n"
                             "Codepage=852\n"
                             "Stretch=0\n"
                             "OffsetY=3\n"
                             "OffsetX=0\n"
                             "LineSize=78\n"
                             "Condens17=1\n"
                             "Escp=2\n"
                             "EscpPins=0\n"
                             "Printer=laser\n";

class RouteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettings();
        Settings().iniPath = temp / "velotyp.ini";
        // Message boxes go to the fake from here on; TearDown sets the sink back to null before
        // the fake is destroyed.
        SetMessages(&messages);
    }
    void TearDown() override
    {
        SetMessages(nullptr);
        ResetSettings();
    }
    // Writes to the current iniPath, so SetUp must have set it before any test calls this.
    void PutIni(const std::string &content) const { WriteFile(Settings().iniPath, content); }
    std::string GetIni() const
    {
        std::ifstream in(Settings().iniPath, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    TempDir temp{"route"};
    FakeMessages messages;
};

TEST_F(RouteTest, ARouteTakesTheGlobalValueOfEveryKeyItDoesNotSet)
{
    struct Case {
        const char *name;
        // Appended after kBeforeRoutes, so the global values in that text are always the fallback.
        std::string section; // appended to the file before routes
        int route;
        SettingId id;
        std::string text;
        int32_t number;
    } cases[] = {
        {"no section: the global printer", "", 1, Printer, "laser", 0},
        {"no section: the global code page", "", 2, Codepage, "852", 852},
        {"its own printer", "[Path2]\nPrinter=matrix\n", 2, Printer, "matrix", 0},
        {"another route's section is not its own", "[Path2]\nPrinter=matrix\n", 1, Printer, "laser",
         0},
        {"its own code page", "[Path1]\nCodepage=895\n", 1, Codepage, "895", 895},
        {"an empty value is the global one", "[Path1]\nCodepage=\n", 1, Codepage, "852", 852},
        {"a key it does not set", "[Path1]\nCodepage=895\n", 1, LineSize, "78", 78},
        {"its own font, face and size", "[Path3]\nPICA=Arial=10\n", 3, PICA, "Arial", 10},
        {"its own ESC/P choice", "[Path4]\nEscp=1\n", 4, Escp, "1", 1},
        {"key names in any letter case", "[path5]\ncodepage=0\n", 5, Codepage, "0", 0},
        {"a margin beyond the dialog's range is kept in it", "[Path1]\nOffsetX=500\n", 1, OffsetX,
         "99", 99},
        {"a pattern is never a route's own", "[Path1]\nPath1=*.x\n", 1, Path1, "*.prn", 0},
        {"nor the poll interval", "[Path1]\nTimer=60\n", 1, Timer, "5", 5},
        {"route 0 is the global settings", "[Path1]\nCodepage=895\n", 0, Codepage, "852", 852},
        {"a route beyond the fifth is the global settings", "[Path6]\nCodepage=895\n", 6, Codepage,
         "852", 852},
    };
    for (const Case &c : cases) {
        PutIni(kBeforeRoutes + c.section);
        // Each case reloads the global settings from its own file, because RouteOf falls back to
        // what LoadSettings loaded.
        ResetSettings();
        Settings().iniPath = temp / "velotyp.ini";
        LoadSettings();
        // Worked cases from the table: OffsetX=500 in [Path1] comes back as 99, the top of the
        // dialog's range, and an empty Codepage= gives the global 852 rather than "".
        const Route route = RouteOf(c.route);
        EXPECT_EQ(route[c.id].text, c.text) << c.name;
        // The number is compared for every id except Printer, whose number is left unchecked.
        if (c.id != Printer) {
            EXPECT_EQ(route[c.id].number, c.number) << c.name;
        }
    }
}

TEST_F(RouteTest, RouteKeysOfTheirOwn)
{
    struct Case {
        const char *name;
        std::string section;
        bool raw;
        bool hold;
        std::string pdfFolder;
        std::string pdfName;
        // overridden is true whenever the route's section sets any key, even Raw=0, which matches
        // the default; an empty [Path1] section leaves it false.
        bool overridden;
    } cases[] = {
        {"none set", "", false, false, "", "", false},
        {"raw", "[Path1]\nRaw=1\n", true, false, "", "", true},
        {"raw switched off", "[Path1]\nRaw=0\n", false, false, "", "", true},
        {"held", "[Path1]\nHold=1\n", false, true, "", "", true},
        {"a PDF folder and name", "[Path1]\nPdfFolder=out\nPdfName={name}-{n}\n", false, false,
         "out", "{name}-{n}", true},
        {"an empty section changes nothing", "[Path1]\n", false, false, "", "", false},
    };
    for (const Case &c : cases) {
        PutIni(kBeforeRoutes + c.section);
        // Called without LoadSettings: raw, hold and the PDF keys come from the route's section
        // alone.
        const Route route = RouteOf(1);
        EXPECT_EQ(route.raw, c.raw) << c.name;
        EXPECT_EQ(route.hold, c.hold) << c.name;
        EXPECT_EQ(route.pdfFolder, c.pdfFolder) << c.name;
        EXPECT_EQ(route.pdfName, c.pdfName) << c.name;
        EXPECT_EQ(route.overridden, c.overridden) << c.name;
    }
}

TEST_F(RouteTest, AFileFromBeforeRoutesLoadsAndSavesByteForByte)
{
    // Loading and then saving must reproduce the file exactly, both with no route section and with
    // a [Path2] section after the globals, so a save leaves route sections as they stand.
    for (const std::string &routes : {std::string(), std::string("[Path2]\nRaw=1\nPrinter=m\n")}) {
        PutIni(kBeforeRoutes + routes);
        ResetSettings();
        Settings().iniPath = temp / "velotyp.ini";
        LoadSettings();
        SaveSettings();
        EXPECT_EQ(GetIni(), kBeforeRoutes + routes);
        EXPECT_TRUE(messages.shown.empty());
    }
}

TEST_F(RouteTest, WrittenKeysReadBackAndAnEmptyOneGivesTheKeyBack)
{
    PutIni(kBeforeRoutes);
    LoadSettings();
    ASSERT_EQ(WriteRouteKey(2, "Printer", "matrix"), 0);
    // kRawKey is the key name that route.raw is read from.
    ASSERT_EQ(WriteRouteKey(2, kRawKey, "1"), 0);
    EXPECT_EQ(RouteOf(2)[Printer].text, "matrix");
    EXPECT_TRUE(RouteOf(2).raw);
    // What the global settings wrote before is left where it was.
    EXPECT_EQ(GetIni().substr(0, sizeof kBeforeRoutes - 1), kBeforeRoutes);

    // Writing "" for a key makes the route fall back to the global value, here "laser".
    ASSERT_EQ(WriteRouteKey(2, "Printer", ""), 0);
    EXPECT_EQ(RouteOf(2)[Printer].text, "laser");
}

TEST_F(RouteTest, ARouteMovesWithItsPattern)
{
    PutIni(kBeforeRoutes + std::string("[Path2]\nPrinter=matrix\nRaw=1\n"));
    LoadSettings();
    // Pattern 1 removed: pattern 2 is now the first, and nothing is third.
    const int from[kRouteCount] = {2, 0, 0, 0, 0};
    // from[i] gives the old pattern number whose route the new pattern i+1 takes, with 0 for none.
    // So {2,0,0,0,0} moves the [Path2] keys to route 1 and leaves route 2 with the global values.
    ASSERT_EQ(MoveRoutes(from), 0);
    EXPECT_EQ(RouteOf(1)[Printer].text, "matrix");
    EXPECT_TRUE(RouteOf(1).raw);
    EXPECT_EQ(RouteOf(2)[Printer].text, "laser");
    EXPECT_FALSE(RouteOf(2).raw);

    // Patterns that stay where they were leave the file as it is.
    PutIni(kBeforeRoutes);
    const int same[kRouteCount] = {1, 2, 3, 4, 5};
    ASSERT_EQ(MoveRoutes(same), 0);
    const int emptyOnes[kRouteCount] = {1, 2, 0, 0, 0};
    // With no route sections in the file, neither the identity mapping nor one that drops unset
    // routes may rewrite it.
    ASSERT_EQ(MoveRoutes(emptyOnes), 0);
    EXPECT_EQ(GetIni(), kBeforeRoutes);
}

TEST_F(RouteTest, ARoutesPdfFolderCountsFromTheIniFilesFolder)
{
    PutIni(kBeforeRoutes + std::string("[Path1]\nPdfFolder=copies\n[Path2]\nPdfFolder=/srv/pdf\n"));
    // A relative PdfFolder ("copies") is resolved against the INI file's folder, an absolute one
    // stays as written, and a route with no PdfFolder gives the global PdfFolder().
    EXPECT_EQ(RoutePdfFolder(RouteOf(1)), QString::fromStdString(temp / "copies"));
    EXPECT_EQ(RoutePdfFolder(RouteOf(2)), u"/srv/pdf");
    EXPECT_EQ(RoutePdfFolder(RouteOf(3)), PdfFolder());
}

} // namespace
