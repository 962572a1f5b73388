/*
 * Tests the global settings table and the INI file behind it. Each table entry has a "Section=Key"
 * name, a text, a second text used by fonts, and a number. ResetSettings restores the built-in
 * texts. LoadSettings fills texts and numbers from the file at Settings().iniPath, keeps numbers
 * within the dialog's ranges and refuses unsafe path patterns with a message, and SaveSettings and
 * WriteEntry write values back. The helpers that decide where the INI file lives are tested on
 * plain inputs, and tests that need a folder without write access run their body through
 * RunWithoutWriteAccess and compare the strings it returns.
 */
#include "platform/names.h"
#include "settings/settings.h"

#include "fakemessages.h"
#include "platform/messages.h"
#include "restricted.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <QString>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sched.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace Key;
using namespace Qt::StringLiterals;

namespace fs = std::filesystem;

namespace {

// The exact bytes SaveSettings writes for the loaded defaults: fonts, then patterns, then system
// numbers, with LF line ends and no Printer key.
const char kDefaultFile[] = "[Font]\n"
                            "PICA=Courier New=12\n"
                            "ELITE=Courier New=10\n"
                            "CONDENS=Courier New=7\n"
                            "NARROW=Courier New=6\n"
                            "WIDE=Courier New=12\n"
                            "HIGH=Courier New=24\n"
                            "BIG=Courier New=24\n"
                            "[Path]\n"
                            "Path1=*.prn\n"
                            "Path2=\n"
                            "Path3=\n"
                            "Path4=\n"
                            "Path5=\n"
                            "[System]\n"
                            "Timer=5\n"
                            "Minimize=1\n"
                            "TrayIcon=1\n"
                            "Codepage=895\n"
                            "Stretch=1\n"
                            "OffsetY=0\n"
                            "OffsetX=0\n"
                            "LineSize=80\n"
                            "Condens17=1\n"
                            "Escp=2\n"
                            "EscpPins=0\n";

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts from the built-in values and points at its own temporary INI;
        // SetMessages collects message boxes in messages.
        ResetSettings();
        Settings().iniPath = dir + "/velotyp.ini";
        SetMessages(&messages);
    }
    void TearDown() override
    {
        SetMessages(nullptr);
        ResetSettings();
    }

    void PutIni(const std::string &content) const
    {
        // Truncates and writes in binary mode, so CR LF and bytes above 0x7F reach the file
        // exactly as given.
        std::ofstream(Settings().iniPath, std::ios::binary) << content;
    }
    std::string GetIni() const
    {
        std::ifstream in(Settings().iniPath, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    TempDir temp{"settings"};
    const std::string dir = temp.Path();
    FakeMessages messages;
};

TEST(SplitTokenTest, FieldsAtTheSeparator)
{
    // Field n is the text between the n-th and (n+1)-th separators, counted from 0, with blanks
    // kept. A missing field, an empty string or a negative n gives "". For example, field 1 of
    // "a==c" is the empty text between the two separators.
    struct Case {
        std::string s;
        int n;
        std::string expected;
    } cases[] = {
        {"Courier New=12", 0, "Courier New"},
        {"Courier New=12", 1, "12"},
        {"Courier New= 12", 1, " 12"},
        {"a=b=c", 0, "a"},
        {"a=b=c", 1, "b"},
        {"a=b=c", 2, "c"},
        {"a=b=c", 3, ""},
        {"Arial", 0, "Arial"},
        {"Arial", 1, ""},
        {"=10", 0, ""},
        {"=10", 1, "10"},
        {"a==c", 1, ""},
        {"a==c", 2, "c"},
        {"a=", 1, ""},
        {"", 0, ""},
        {"", 2, ""},
        {"a=b", -1, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitToken(c.s, c.n, '='), c.expected) << '"' << c.s << "\" field " << c.n;
}

TEST(IniPathForTest, ExtensionReplacedOrAppended)
{
    // Only the part after the last dot of the file name is replaced with .ini. A dot in a folder
    // name ("app.d") is ignored, a name without a dot gets .ini appended, "velotyp.1.2" becomes
    // "velotyp.1.ini", and a 300-character folder name is not cut.
    struct Case {
        std::string exe;
        std::string ini;
    } cases[] = {
        {"/usr/bin/velotyp", "/usr/bin/velotyp.ini"},
        {"/opt/velotyp/velotyp.exe", "/opt/velotyp/velotyp.ini"},
        {"/opt/app.d/velotyp", "/opt/app.d/velotyp.ini"},
        {"/opt/velotyp/velotyp.1.2", "/opt/velotyp/velotyp.1.ini"},
        {"velotyp", "velotyp.ini"},
        {"/" + std::string(300, 'a') + "/v.bin", "/" + std::string(300, 'a') + "/v.ini"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IniPathFor(c.exe), c.ini) << c.exe;
}

TEST(IniPathWhereTest, BesideWhileWritableElseInTheUsersConfigFolder)
{
    const std::string beside = "/usr/bin/velotyp.ini";
    // The file beside the program is used while its folder is writable. Otherwise the path is
    // configHome + "/velotyp/velotyp.ini", where an empty or relative configHome becomes home +
    // "/.config" and a trailing slash is not doubled. When no absolute folder results, because
    // both are empty or both are relative, the path falls back to beside.
    struct Case {
        bool writable;
        UserFolders user;
        std::string ini;
    } cases[] = {
        {true, {"/home/eva/.cfg", "/home/eva"}, beside},
        {false, {"/home/eva/.cfg", "/home/eva"}, "/home/eva/.cfg/velotyp/velotyp.ini"},
        {false, {"/home/eva/.cfg/", "/home/eva"}, "/home/eva/.cfg/velotyp/velotyp.ini"},
        {false, {"", "/home/eva"}, "/home/eva/.config/velotyp/velotyp.ini"},
        {false, {"", "/home/eva/"}, "/home/eva/.config/velotyp/velotyp.ini"},
        // A relative XDG_CONFIG_HOME is invalid and ignored.
        {false, {".cfg", "/home/eva"}, "/home/eva/.config/velotyp/velotyp.ini"},
        {false, {"", "/"}, "/.config/velotyp/velotyp.ini"},
        // Nowhere else to go: beside, where reading still works.
        {false, {"", ""}, beside},
        {false, {"cfg", "home"}, beside},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IniPathWhere(beside, c.writable, c.user), c.ini)
            << c.writable << " '" << c.user.configHome << "' '" << c.user.home << "'";
}

TEST(FolderWritableTest, SystemAndMissingFoldersAreNot)
{
    // mkdtemp makes a fresh folder, so the writable case has one that exists; the folder is
    // removed at the end.
    char tmpl[] = "/tmp/velotyp-folder-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    struct Case {
        std::string folder;
        bool writable;
    } cases[] = {
        {dir, true},
        {dir + "/missing", false},
        {"", false},
        // Not even root keeps files among the system's programs.
        {"/usr/bin", false},
        {"/usr/local/bin", false},
        {"/usr", false},
        {"/usr/srcx", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FolderWritable(c.folder), c.writable) << c.folder;
    fs::remove_all(dir);
}

TEST(SettingsTableTest, ProgramStartHoldsBuiltInTexts)
{
    // Before any load, every number is 0 and each text is built in, with a font's face and size
    // still together ("Courier New= 12"). ResetSettings also discards changes: Timer's "9" and 9
    // go back to "5" and 0.
    ResetSettings();
    EXPECT_EQ(Settings().iniPath, "");
    EXPECT_EQ(Setting(Key::PICA).name, "Font=PICA");
    EXPECT_EQ(Setting(Key::PICA).text, "Courier New= 12");
    EXPECT_EQ(Setting(Key::Path1).name, "Path=Path1");
    EXPECT_EQ(Setting(Key::Path1).text, "*.prn");
    EXPECT_EQ(Setting(Key::Condens17).name, "System=Condens17");
    EXPECT_EQ(Setting(Key::Codepage).text, "895");
    for (const SettingEntry &e : Settings().entries)
        EXPECT_EQ(e.number, 0) << e.name;

    Setting(Key::Timer).text = "9";
    Setting(Key::Timer).number = 9;
    ResetSettings();
    EXPECT_EQ(Setting(Key::Timer).text, "5");
    EXPECT_EQ(Setting(Key::Timer).number, 0);
}

struct Expected {
    SettingId id;
    std::string text;
    int32_t number;
};

// Compares text and number of each listed entry, naming the entry by its "Section=Key" name when
// one differs.
void ExpectTable(const std::vector<Expected> &expected)
{
    for (const Expected &e : expected) {
        EXPECT_EQ(Setting(e.id).text, e.text) << Setting(e.id).name;
        EXPECT_EQ(Setting(e.id).number, e.number) << Setting(e.id).name;
    }
}

// After a load, a font's text holds only the face and its number the size, a pattern entry's
// number stays 0, and Printer is empty with 0.
const std::vector<Expected> kLoadedDefaults = {
    {PICA, "Courier New", 12},
    {ELITE, "Courier New", 10},
    {CONDENS, "Courier New", 7},
    {NARROW, "Courier New", 6},
    {WIDE, "Courier New", 12},
    {HIGH, "Courier New", 24},
    {BIG, "Courier New", 24},
    {Path1, "*.prn", 0},
    {Path2, "", 0},
    {Path3, "", 0},
    {Path4, "", 0},
    {Path5, "", 0},
    {Printer, "", 0},
    {Timer, "5", 5},
    {Minimize, "1", 1},
    {TrayIcon, "1", 1},
    {Codepage, "895", 895},
    {Stretch, "1", 1},
    {OffsetY, "0", 0},
    {OffsetX, "0", 0},
    {LineSize, "80", 80},
    {Condens17, "1", 1},
    {Escp, "2", 2},
    {EscpPins, "0", 0},
};

TEST_F(SettingsTest, NoFileGivesDefaultsAndCreatesNothing)
{
    // LoadSettings returns 1 without a file, creates none, and leaves PICA's text2 as " 12", the
    // part after "=" with its leading blank.
    EXPECT_EQ(LoadSettings(), 1);
    ExpectTable(kLoadedDefaults);
    EXPECT_EQ(Setting(Key::PICA).text2, " 12");
    EXPECT_FALSE(fs::exists(Settings().iniPath));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SettingsTest, EmptyOrMissingValuesKeepTheDefaults)
{
    // Blank values count as missing, so Timer="   " keeps 5 and ReadEntry returns false for the
    // empty Path1, leaving "*.prn".
    PutIni("[Path]\nPath1=\n[System]\nTimer=   \n[Font]\nPICA=\n");
    LoadSettings();
    ExpectTable(kLoadedDefaults);
    EXPECT_FALSE(ReadEntry(Setting(Key::Path1), 0));
    EXPECT_EQ(Setting(Key::Path1).text, "*.prn");
}

TEST_F(SettingsTest, FontValueForms)
{
    // text is field 0 (the face), text2 is field 1 as written, and number is the leading integer
    // of text2 read leniently. So "11pt" gives 11, "abc" gives 0, and a third field is dropped.
    struct Case {
        std::string value;
        std::string face;
        std::string text2;
        int32_t size;
    } cases[] = {
        {"Arial", "Arial", "", 0},
        {"Arial=10=x", "Arial", "10", 10},
        {"Arial= 10", "Arial", " 10", 10},
        {"=10", "", "10", 10},
        {"Arial=abc", "Arial", "abc", 0},
        {"Arial=-3", "Arial", "-3", -3},
        {"Liberation Mono=11pt", "Liberation Mono", "11pt", 11},
    };
    for (const Case &c : cases) {
        ResetSettings();
        Settings().iniPath = dir + "/velotyp.ini";
        PutIni("[Font]\nPICA=" + c.value + "\n");
        // ReadEntry's second argument is 2 for a font, as here, 1 for a system number and 0 for a
        // pattern, matching the calls in this file.
        EXPECT_TRUE(ReadEntry(Setting(Key::PICA), 2)) << c.value;
        EXPECT_EQ(Setting(Key::PICA).text, c.face) << c.value;
        EXPECT_EQ(Setting(Key::PICA).text2, c.text2) << c.value;
        EXPECT_EQ(Setting(Key::PICA).number, c.size) << c.value;
    }
}

TEST_F(SettingsTest, SystemNumbersAreReadLeniently)
{
    // Leading blanks and one sign are skipped, then digits are read up to the first non-digit. "-
    // 5", with a blank after the sign, gives 0, and values past 32 bits clamp to INT32_MAX or
    // INT32_MIN.
    struct Case {
        std::string value;
        int32_t number;
    } cases[] = {
        {"12", 12},
        {"abc", 0},
        {"12s", 12},
        {"-7", -7},
        {"+8", 8},
        {"1250", 1250},
        {"\t 3 4", 3},
        {"- 5", 0},
        {"2147483647", INT32_MAX},
        {"99999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-99999999999999999999", INT32_MIN},
    };
    for (const Case &c : cases) {
        // ReadEntry reads the file each time, so the cases only need to rewrite it and no reset is
        // needed between them.
        PutIni("[System]\nTimer=" + c.value + "\n");
        EXPECT_TRUE(ReadEntry(Setting(Key::Timer), 1)) << c.value;
        EXPECT_EQ(Setting(Key::Timer).number, c.number) << c.value;
    }
}

TEST_F(SettingsTest, ValuesAreTakenAsTheyStand)
{
    // The 300 p characters make Path3 longer than kValueRoom, so only its first kValueRoom bytes
    // are kept, silently. The "=" in "/srv/a=b" survives because patterns are not split into
    // fields.
    const std::string longPath = "/srv/" + std::string(300, 'p') + "/*.prn";
    PutIni("[System]\nCodepage=1250\nLineSize=77\nPrinter=Kancel\xE1ria 2\n"
           "[Path]\nPath1=/srv/a=b/*.prn\nPath2=C:\\OUT\\*.prn\nPath3="
           + longPath + "\n");
    LoadSettings();
    ExpectTable({{Codepage, "1250", 1250},
                 {LineSize, "77", 77},
                 {Printer, "Kancel\xE1ria 2", 0},
                 {Path1, "/srv/a=b/*.prn", 0},
                 {Path2, "C:\\OUT\\*.prn", 0},
                 {Path3, longPath.substr(0, kValueRoom), 0}});
}

// A hand-written file cannot set what the dialog would refuse: margins that
// push every line off the sheet, a line width that squeezes or blows up the
// text, a font too big for a sheet, or a timer that never fires.
TEST_F(SettingsTest, LoadedNumbersAreKeptWithinTheDialogsRanges)
{
    // The ranges pinned here are 0..99 for OffsetY and OffsetX, 1..999 for Timer (unreadable text
    // becomes 1) and 0..100 for font sizes. LineSize is not a plain clamp: 0 and -5 give 75, while
    // 2147483647 gives 80.
    struct Case {
        const char *line;
        SettingId id;
        int32_t number;
    } cases[] = {
        {"[System]\nOffsetY=99999999", OffsetY, 99},
        {"[System]\nOffsetY=-5", OffsetY, 0},
        {"[System]\nOffsetX=100", OffsetX, 99},
        {"[System]\nOffsetX=-2147483648", OffsetX, 0},
        {"[System]\nOffsetX=42", OffsetX, 42},
        {"[System]\nLineSize=0", LineSize, 75},
        {"[System]\nLineSize=-5", LineSize, 75},
        {"[System]\nLineSize=2147483647", LineSize, 80},
        {"[System]\nLineSize=78", LineSize, 78},
        {"[System]\nTimer=-1", Timer, 1},
        {"[System]\nTimer=0", Timer, 1},
        {"[System]\nTimer=abc", Timer, 1},
        {"[System]\nTimer=999999999", Timer, 999},
        {"[System]\nTimer=30", Timer, 30},
        {"[Font]\nPICA=Courier New=100000", PICA, 100},
        {"[Font]\nBIG=Courier New=-3", BIG, 0},
        {"[Font]\nELITE=Arial", ELITE, 0},
        {"[Font]\nNARROW=Arial=1", NARROW, 1},
    };
    for (const Case &c : cases) {
        // Each case starts from reset settings, so an earlier case's clamped value cannot carry
        // over.
        ResetSettings();
        Settings().iniPath = dir + "/velotyp.ini";
        PutIni(std::string(c.line) + "\n");
        LoadSettings();
        EXPECT_EQ(Setting(c.id).number, c.number) << c.line;
        // What a save would write is the value in use.
        if (c.id >= kSystemTable) {
            EXPECT_EQ(Setting(c.id).text, std::to_string(c.number)) << c.line;
        }
    }
    // Clamping is silent: no case may show a message box.
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SettingsTest, RefusedPatternFromTheFileIsIgnoredWithAMessage)
{
    // Path2 under dir/out is allowed, while /etc and /usr/bin are refused. Path1 falls back to its
    // built-in "*.prn" and Path3, which has no built-in pattern, becomes empty. One message is
    // shown per refused pattern, in file order.
    PutIni("[Path]\nPath1=/etc/*.*\nPath2=" + dir + "/out/*.prn\nPath3=/usr/bin/*\n");
    LoadSettings();
    EXPECT_EQ(Setting(Path1).text, "*.prn");
    EXPECT_EQ(Setting(Path2).text, dir + "/out/*.prn");
    EXPECT_EQ(Setting(Path3).text, "");
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_TRUE(messages.shown[0].text.contains(u"/etc/*.*"_s))
        << messages.shown[0].text.toStdString();
    EXPECT_TRUE(messages.shown[0].text.contains(u"systémový priečinok"_s));
    EXPECT_TRUE(messages.shown[1].text.contains(u"/usr/bin/*"_s));
}

TEST_F(SettingsTest, RootAndClaimFolderPatternsAreRefusedWithTheSystemFolderMessage)
{
    // The root mask and both patterns inside a claim folder are refused, and each gets the same
    // system-folder text, giving three messages for three patterns.
    PutIni("[Path]\nPath1=/*.*\nPath2=" + dir + "/out/.velotyp/*.*\nPath3=" + dir
           + "/out/.velotyp/*\n");
    LoadSettings();
    EXPECT_EQ(Setting(Path1).text, "*.prn");
    EXPECT_EQ(Setting(Path2).text, "");
    EXPECT_EQ(Setting(Path3).text, "");
    ASSERT_EQ(messages.shown.size(), 3u);
    for (const auto &shown : messages.shown)
        EXPECT_TRUE(shown.text.contains(u"systémový priečinok"_s)) << shown.text.toStdString();
}

TEST(IniChoiceNoteTest, SaysWhichFileIsUsedAndNamesTheOneIgnored)
{
    // The note is built from the chosen path, the path beside the program, and whether a file
    // exists beside it. The ignored file is named only when the user's file is chosen while one
    // beside exists.
    struct Case {
        const char *name;
        std::string ini;
        bool besideExists;
        const char16_t *expected;
    } cases[] = {
        {"the file beside the program", "/opt/v/velotyp.ini", true,
         u"Nastavenia zo súboru /opt/v/velotyp.ini (vedľa programu)."},
        {"the user's file, none beside", "/home/u/.config/velotyp/velotyp.ini", false,
         u"Nastavenia zo súboru /home/u/.config/velotyp/velotyp.ini (do priečinka programu "
         u"nemôžete zapisovať)."},
        {"the user's file, one beside ignored", "/home/u/.config/velotyp/velotyp.ini", true,
         u"Nastavenia zo súboru /home/u/.config/velotyp/velotyp.ini (do priečinka programu "
         u"nemôžete zapisovať; súbor /opt/v/velotyp.ini sa nepoužije)."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IniChoiceNote(c.ini, "/opt/v/velotyp.ini", c.besideExists),
                  QString::fromUtf16(c.expected))
            << c.name;
}

TEST(IniChoiceNoteTest, ChoosingTheIniPathLeavesTheNote)
{
    ResetSettings();
    // Where iniPath ends up depends on whether that folder can be written, so the check uses the
    // chosen path in the form ShownName displays it.
    ChooseIniPath("/usr/lib/velotyp/velotyp.ini");
    EXPECT_TRUE(Settings().iniNote.startsWith(u"Nastavenia zo súboru "_s));
    EXPECT_TRUE(Settings().iniNote.contains(ShownName(Settings().iniPath)));
    // Resets again because ChooseIniPath changed the shared table outside any fixture.
    ResetSettings();
}

TEST_F(SettingsTest, SaveOfDefaultsWritesTheKnownFile)
{
    LoadSettings();
    // SaveSettings returns 1 and writes exactly kDefaultFile into a file that did not exist
    // before.
    EXPECT_EQ(SaveSettings(), 1);
    EXPECT_EQ(GetIni(), kDefaultFile);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SettingsTest, EveryEntryRoundTrips)
{
    LoadSettings();
    // Each font gets a distinct face and size 8+i. Face 3, "A=B", contains the separator.
    const char *faces[kFontCount] = {"Arial",  "DejaVu Sans Mono", "Liberation Mono", "A=B",
                                     "Tahoma", "Verdana",          "Times New Roman"};
    for (int i = 0; i < kFontCount; ++i) {
        Setting(SettingId(i)).text = faces[i];
        Setting(SettingId(i)).number = 8 + i;
        Setting(SettingId(i)).text2 = std::to_string(8 + i);
    }
    const char *paths[kPathCount] = {"/srv/out/*.prn", "C:\\OUT\\*.TXT", "/a=b/*;x,y.prn",
                                     "/home/ja/tla\xE8/?.lst", "/x/y z/*"};
    for (int i = 0; i < kPathCount; ++i)
        Setting(SettingId(Key::Path1 + i)).text = paths[i];
    Setting(Key::Printer).text = "Kancel\xE1ria=2";
    // Values for the nine ids from Timer on, in table order. Each lies within its loaded range,
    // for example 999 is the top of Timer's, so the reload keeps them.
    const int32_t numbers[] = {999, 0, 0, 852, 0, 99, 15, 75, 0};
    for (int i = 0; i < 9; ++i) {
        Setting(SettingId(Key::Timer + i)).number = numbers[i];
        Setting(SettingId(Key::Timer + i)).text = std::to_string(numbers[i]);
    }
    // Margins beyond the dialog's range do not survive a load; see
    // LoadedNumbersAreKeptWithinTheDialogsRanges.
    Setting(Key::OffsetX).number = 42;
    Setting(Key::OffsetX).text = "42";

    SaveSettings();
    // Printer is saved only through WriteEntry, which returns 1 on success.
    EXPECT_EQ(WriteEntry(Setting(Key::Printer), 1), 1);
    EXPECT_TRUE(messages.shown.empty());
    // A copy of the whole block, taken before ResetSettings clears the shared table.
    const SettingsBlock saved = Settings();

    ResetSettings();
    Settings().iniPath = saved.iniPath;
    LoadSettings();
    for (int i = 0; i < kSettingCount; ++i) {
        const SettingEntry &now = Settings().entries[i];
        const SettingEntry &was = saved.entries[i];
        if (i == 3) {
            // A face is the text before the first "=", so A=B cannot survive.
            EXPECT_EQ(now.text, "A");
            continue;
        }
        EXPECT_EQ(now.text, was.text) << was.name;
        // A pattern entry never carries a number after a load, so 0 is expected for the kPathCount
        // entries from kPathTable on; every other entry must match what was saved.
        EXPECT_EQ(now.number, i >= kPathTable && i < kPathTable + kPathCount ? 0 : was.number)
            << was.name;
    }
}

TEST_F(SettingsTest, HandEditedFileSurvivesASave)
{
    // The rewrite must keep the comment, unknown keys and sections, lower-case section and key
    // spellings, "TIMER = " spacing and CR LF. Missing system keys go after the last key of
    // [system] and before its blank line, missing fonts go after pica, and a new [Path] section
    // goes at the end.
    const std::string before = "; written by hand\r\n"
                               "[system]\r\n"
                               "TIMER = 5\r\n"
                               "Extra=keep me\r\n"
                               "\r\n"
                               "[Other]\r\n"
                               "foo=bar\r\n"
                               "[font]\r\n"
                               "pica=Courier New=12\r\n";
    PutIni(before);
    LoadSettings();
    // Only Timer's number changes, not its text; the save must still write 10.
    Setting(Key::Timer).number = 10;
    Setting(Key::PICA).text = "Arial";
    Setting(Key::PICA).text2 = "11";
    Setting(Key::PICA).number = 11;
    SaveSettings();

    const std::string after = "; written by hand\r\n"
                              "[system]\r\n"
                              "TIMER = 10\r\n"
                              "Extra=keep me\r\n"
                              "Minimize=1\r\n"
                              "TrayIcon=1\r\n"
                              "Codepage=895\r\n"
                              "Stretch=1\r\n"
                              "OffsetY=0\r\n"
                              "OffsetX=0\r\n"
                              "LineSize=80\r\n"
                              "Condens17=1\r\n"
                              "Escp=2\r\n"
                              "EscpPins=0\r\n"
                              "\r\n"
                              "[Other]\r\n"
                              "foo=bar\r\n"
                              "[font]\r\n"
                              "pica=Arial=11\r\n"
                              "ELITE=Courier New=10\r\n"
                              "CONDENS=Courier New=7\r\n"
                              "NARROW=Courier New=6\r\n"
                              "WIDE=Courier New=12\r\n"
                              "HIGH=Courier New=24\r\n"
                              "BIG=Courier New=24\r\n"
                              "[Path]\r\n"
                              "Path1=*.prn\r\n"
                              "Path2=\r\n"
                              "Path3=\r\n"
                              "Path4=\r\n"
                              "Path5=\r\n";
    EXPECT_EQ(GetIni(), after);

    // Reloading the rewritten file shows that the mixed-case names and spacing still read back.
    ResetSettings();
    Settings().iniPath = dir + "/velotyp.ini";
    LoadSettings();
    EXPECT_EQ(Setting(Key::Timer).number, 10);
    EXPECT_EQ(Setting(Key::PICA).text, "Arial");
    EXPECT_EQ(Setting(Key::PICA).number, 11);
}

TEST_F(SettingsTest, FailedWriteShowsTheErrorAndKeepsTheOldFile)
{
    PutIni(kDefaultFile);
    // As user nobody the folder and the file must still be readable.
    ::chmod(dir.c_str(), 0755);
    ::chmod(Settings().iniPath.c_str(), 0644);
    LoadSettings();

    // Runs the lambda without write access to dir and returns the strings it pushed. r.ran is
    // false when that cannot be arranged, and the test is then skipped.
    const ChildReport r = RunWithoutWriteAccess(dir, [this] {
        std::vector<std::string> facts;
        Setting(Key::Timer).number = 10;
        // A failed WriteEntry returns 0 and shows one box: its caption, then key and value with
        // the errno number followed by "l", then an Ok button with an error icon.
        facts.push_back(std::to_string(WriteEntry(Setting(Key::Timer), 0)));
        for (const FakeMessages::Box &s : messages.shown) {
            facts.push_back(s.caption.toStdString());
            facts.push_back(s.text.toStdString());
            facts.push_back(s.buttons == MsgButtons::Ok && s.icon == MsgIcon::Error ? "ok+error"
                                                                                    : "other");
        }
        // Cleared so the next count holds only the boxes from SaveSettings. That save still
        // returns 1 and shows exactly one box for the whole save.
        messages.shown.clear();
        facts.push_back(std::to_string(SaveSettings()));
        facts.push_back(std::to_string(messages.shown.size()));
        return facts;
    });
    if (!r.ran)
        GTEST_SKIP() << r.why;

    // The errno that lacking write access should cause comes from the report rather than being
    // fixed here.
    const std::string code = std::to_string(r.expectedErrno);
    const std::vector<std::string> expected = {
        "0",
        "Chyba pri zápise do .INF súboru",
        "Timer = 10\n(Číslo chyby: " + code + "l)",
        "ok+error",
        "1",
        "1",
    };
    EXPECT_EQ(r.facts, expected);
    // The old file is kept byte for byte, and no temporary file is left in dir.
    EXPECT_EQ(GetIni(), kDefaultFile);
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"velotyp.ini"});
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::string &value) : name_(name)
    {
        // Keeps any old value before overwriting, so the destructor can restore it, or unset the
        // variable if there was none.
        if (const char *old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char *name_;
    std::optional<std::string> old_;
};

TEST_F(SettingsTest, ProgramInAWritableFolderKeepsItsFilesBesideItself)
{
    // XDG_CONFIG_HOME points to a folder that must never be made: with dir writable, the INI stays
    // beside the program and PDFs go to dir/pdf.
    ScopedEnv config("XDG_CONFIG_HOME", dir + "/config");
    ChooseIniPath(dir + "/velotyp.ini");
    LoadSettings();
    EXPECT_EQ(Settings().iniPath, dir + "/velotyp.ini");
    EXPECT_EQ(PdfFolder().toStdString(), dir + "/pdf");
    EXPECT_EQ(SaveSettings(), 1);
    EXPECT_EQ(GetIni(), kDefaultFile);
    EXPECT_FALSE(fs::exists(dir + "/config"));
}

TEST_F(SettingsTest, ProgramInAReadOnlyFolderUsesTheUsersFolders)
{
    const char *tmp = std::getenv("TMPDIR");
    // The home folder is made outside dir, so it stays writable while dir is not; TMPDIR is used
    // when it is set and not empty.
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/velotyp-home-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::string home = tmpl;
    // Writable for user nobody too, should the check run as that user.
    ::chmod(home.c_str(), 0777);
    ::chmod(dir.c_str(), 0755);
    const std::string beside = dir + "/velotyp.ini";

    struct Case {
        std::string configHome;
        std::string ini;
    } cases[] = {
        {home + "/cfg", home + "/cfg/velotyp/velotyp.ini"},
        {"", home + "/.config/velotyp/velotyp.ini"},
    };
    for (const Case &c : cases) {
        // HOME and XDG_CONFIG_HOME are set only for the lambda's scope. ChooseIniPath must move
        // the INI into the config folder, PdfFolder goes to a folder under home/Documents, and the
        // save must write kDefaultFile with no message.
        const ChildReport r = RunWithoutWriteAccess(dir, [&] {
            ScopedEnv homeEnv("HOME", home);
            ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
            ChooseIniPath(beside);
            LoadSettings();
            std::vector<std::string> facts = {Settings().iniPath, PdfFolder().toStdString()};
            // The configuration folder is made on the first write.
            facts.push_back(std::to_string(SaveSettings()));
            facts.push_back(std::to_string(messages.shown.size()));
            facts.push_back(GetIni());
            return facts;
        });
        if (!r.ran)
            GTEST_SKIP() << r.why;
        const std::vector<std::string> expected = {c.ini, home + "/Documents/Velotyp", "1", "0",
                                                   kDefaultFile};
        EXPECT_EQ(r.facts, expected) << c.configHome;
    }
    // Neither case may write anything beside the program.
    EXPECT_FALSE(fs::exists(beside));
    fs::remove_all(home);
}

TEST_F(SettingsTest, PrinterIsWrittenOnItsOwnAndNeverBySave)
{
    LoadSettings();
    SaveSettings();
    // SaveSettings writes no Printer key, not even an empty one.
    EXPECT_EQ(GetIni().find("Printer"), std::string::npos);
    Setting(Key::Printer).text = "HP LaserJet";
    EXPECT_EQ(WriteEntry(Setting(Key::Printer), 1), 1);
    // WriteEntry appends Printer to [System], the file's last section, so the file becomes
    // kDefaultFile plus one line.
    EXPECT_EQ(GetIni(), std::string(kDefaultFile) + "Printer=HP LaserJet\n");
    Setting(Key::Printer).text = "Other";
    // A later save with a different Printer text leaves the written line as it was.
    SaveSettings();
    EXPECT_NE(GetIni().find("Printer=HP LaserJet\n"), std::string::npos);
}

} // namespace
