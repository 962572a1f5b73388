// Which path patterns are refused: system folders, and every file of the
// home folder. Only the patterns are judged here; nothing is scanned.

#include "settings/patternguard.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(PatternGuardTest, SystemFoldersAndTheWholeHomeFolderAreRefused)
{
    TempDir temp("guard");
    const std::string home = temp / "home";
    std::filesystem::create_directories(home + "/out");
    std::filesystem::create_symlink("/etc", temp / "etc-link");

    struct Case {
        std::string pattern;
        std::string current; // the current folder a bare mask counts from
        bool refused;
    } cases[] = {
        {"/etc/*.*", home, true},
        {"/etc/cups/*.prn", home, true},
        {"/*.*", home, true},
        {"/*.prn", home, true},
        {"*.prn", "/", true},
        {"/usr/share/doc/*", home, true},
        {"/bin/*", home, true},
        {"/sbin/*", home, true},
        {"/lib/*", home, true},
        {"/lib64/*.so", home, true},
        {"/boot/*", home, true},
        {"/dev/*", home, true},
        {"/proc/*", home, true},
        {"/sys/*", home, true},
        {"/run/*.pid", home, true},
        {"/var/lib/dpkg/*", home, true},
        {"/etc/../etc/*.*", home, true},
        {"../../../../../../../../etc/*", home, true},
        {temp / "etc-link/*.prn", home, true},
        {home + "/*.*", home, true},
        {home + "/*", home, true},
        {"*.*", home, true},
        {home + "/./*", home, true},
        // Claimed files were printed already.
        {home + "/out/.velotyp/*.*", home, true},
        {home + "/out/.velotyp/*", home, true},
        {".velotyp/*.prn", home + "/out", true},
        {home + "/out/.velotyp/.velotyp/*", home, true},
        {"/", home, true},
        {"/*", home, true},
        {home + "/out/.velotyp-old/*.prn", home, false},
        // What printouts are written to stays allowed.
        {home + "/*.prn", home, false},
        {"*.prn", home, false},
        {home + "/out/*.*", home, false},
        {"/run/media/user/USB/*.prn", home, false},
        {"/var/spool/dos/*.prn", home, false},
        {"/srv/out/*", home, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(!PatternRefusal(c.pattern, c.current, home).empty(), c.refused)
            << c.pattern << " in " << c.current;
}

} // namespace
