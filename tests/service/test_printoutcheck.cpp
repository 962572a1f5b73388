// What is never a printout: executables, archives, binary data, links to
// another owner's files and the program's own files.

#include "service/printoutcheck.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

using namespace std::string_literals;

namespace {

TEST(PrintoutCheckTest, ExecutablesArchivesAndBinaryDataAreNoText)
{
    const std::string tar = std::string(257, 'x') + "ustar\0"s + std::string(100, '\0');
    struct Case {
        const char *what;
        std::string bytes;
        bool text;
    } cases[] = {
        {"plain text", "FAKTURA c. 12\r\n\x0c", true},
        {"Kamenicky and controls", "\x8f\x9b\x1b\x0f\x12 riadok\n", true},
        {"payroll starting with MZ", "MZDY 2026\nMZDOVY LIST\n", true},
        {"10% NUL", std::string(90, 'a') + std::string(10, '\0'), true},
        {"empty", "", true},
        {"ELF executable",
         "\x7f"
         "ELF\x02\x01\x01"s
             + std::string(100, '\0'),
         false},
        {"DOS executable", "MZ\x90\0\x03\0\0\0"s + std::string(56, 'x'), false},
        {"zip", "PK\x03\x04\x14\0"s, false},
        {"gzip", "\x1f\x8b\x08\0"s, false},
        {"bzip2", "BZh91AY", false},
        {"xz",
         "\xfd"
         "7zXZ\0\0"s,
         false},
        {"zstd", "\x28\xb5\x2f\xfd", false},
        {"7z", "7z\xbc\xaf\x27\x1c", false},
        {"rar", "Rar!\x1a\x07\0"s, false},
        {"ar, as .deb", "!<arch>\ndebian-binary", false},
        {"tar", tar, false},
        {"11% NUL", std::string(89, 'a') + std::string(11, '\0'), false},
        // White dots of bit images are NUL bytes: in an ESC/P file only NULs
        // outside its commands count.
        {"ESC/P bit image, mostly white",
         "\x1b@\x1b*\x27\x64\x00"s + std::string(300, '\0') + "\r\n", true},
        {"ESC/P raster graphics, mostly white",
         "\x1b@\x1b.\x00\x0a\x0a\x18\x80\x00"s + std::string(384, '\0') + "\r\n", true},
        {"ESC/P run-length raster",
         "\x1b@\x1b.\x01\x0a\x0a\x18\x80\x00\x81\x00\x81\x00\x81\x00\r\n"s, true},
        {"ESC K made 24-dot by ESC ?, mostly white",
         "\x1b?K\x27\x1bK\x64\x00"s + std::string(300, '\0') + "\r\n", true},
        {"ESC/P start, then NUL text", "\x1b@"s + std::string(300, '\0'), false},
        {"ESC/P image shorter than its NULs", "\x1b@\x1bK\x02\x00"s + std::string(300, '\0'),
         false},
        // Only the first 4 KB count.
        {"NUL bytes past 4 KB", std::string(4096, 'a') + std::string(4096, '\0'), true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LooksLikeText(c.bytes.data(), c.bytes.size()), c.text) << c.what;
        TempDir dir("sniff");
        EXPECT_EQ(FileLooksLikeText(dir.File("f.prn", c.bytes)), c.text) << c.what;
    }
}

TEST(PrintoutCheckTest, LinkIsFollowedOnlyToAFileOfItsOwnOwner)
{
    TempDir dir("links");
    const std::string target = dir.File("target.prn", "text\n");
    const std::string link = dir / "link.prn";
    std::filesystem::create_symlink(target, link);
    EXPECT_TRUE(LinkMayBeFollowed(target));
    EXPECT_TRUE(LinkMayBeFollowed(link));
    if (geteuid() != 0)
        GTEST_SKIP() << "giving the target to another owner needs root";
    // The kernel's protected-symlinks rule: root following a link of one user
    // to a file of another could be made to print any secret.
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(LinkMayBeFollowed(link));
    EXPECT_TRUE(LinkMayBeFollowed(target));
    ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(LinkMayBeFollowed(link));
}

TEST(PrintoutCheckTest, OwnFilesAreKnownByAnySpelling)
{
    TempDir dir("own");
    const std::string ini = dir.File("velotyp.ini", "[System]\n");
    const std::string other = dir.File("list.prn", "text\n");
    std::filesystem::create_directory(dir / "pdf");
    std::filesystem::create_symlink(ini, dir / "alias.prn");
    OwnFiles own;
    own.Add(ini);
    own.Add(dir / "missing");
    own.AddFolder(dir / "pdf");
    EXPECT_TRUE(own.IsOwnFile(ini));
    EXPECT_TRUE(own.IsOwnFile(dir / "./velotyp.ini"));
    EXPECT_TRUE(own.IsOwnFile(dir / "alias.prn"));
    EXPECT_FALSE(own.IsOwnFile(other));
    EXPECT_FALSE(own.IsOwnFile(dir / "missing"));
    EXPECT_TRUE(own.IsOwnFolder(dir / "pdf/"));
    EXPECT_TRUE(own.IsOwnFolder(dir / "pdf/../pdf"));
    EXPECT_FALSE(own.IsOwnFolder(dir.Path()));
}

} // namespace
