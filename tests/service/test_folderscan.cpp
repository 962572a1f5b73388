// Path patterns, file masks and reading a folder.

#include "servicefakes.h"

#include "service/folderscan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// The folder keeps everything up to and including the last '/', and the mask gets the rest; a
// backslash is no separator, and a pattern with no slash has an empty folder.
TEST(SplitPattern, FolderRunsToTheLastSlash)
{
    const struct {
        std::string pattern, folder, mask;
    } cases[] = {
        {"/var/out/*.prn", "/var/out/", "*.prn"},
        {"*.prn", "", "*.prn"},
        {"out/", "out/", ""},
        {"/x", "/", "x"},
        {"a/b\\c/*.*", "a/b\\c/", "*.*"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        const PathPattern p = SplitPattern(c.pattern);
        EXPECT_EQ(p.folder, c.folder) << c.pattern;
        EXPECT_EQ(p.mask, c.mask) << c.pattern;
    }
}

struct MaskCase {
    const char *mask;
    const char *name;
    bool matches;
};

// Runs once for each entry of kMaskCases.
class FileMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(FileMaskTest, MatchesAsDosProgramsExpect)
{
    const MaskCase &c = GetParam();
    EXPECT_EQ(FileMask(c.mask).Matches(c.name), c.matches) << c.mask << " ~ " << c.name;
}

// Matching ignores case, also for letters outside ASCII; '*.' matches only names without a dot,
// brackets are plain characters, an empty mask matches nothing, a name that is not UTF-8 can still
// match, and the long run of a's with no final b must come out as no match.
const MaskCase kMaskCases[] = {
    {"*.prn", "list1.prn", true},
    {"*.prn", "LIST1.PRN", true},
    {"*.PRN", "list1.prn", true},
    {"*.prn", "list1.prnx", false},
    {"*.prn", "list1.prn.bak", false},
    {"*.prn", "a.b.prn", true},
    {"*.prn", "prn", false},
    {"*", "anything.at.all", true},
    {"*prn", "xprn", true},
    {"*.tar.gz", "a.TAR.GZ", true},
    {"*.tar.gz", "a.gz", false},
    {"*.*", "noextension", true},
    {"*.*", "a.b", true},
    {"list.*", "list", true},
    {"list.*", "list.txt", true},
    {"list.*", "listing", false},
    {"*.", "noextension", true},
    {"*.", "a.b", false},
    {"a?.txt", "ab.txt", true},
    {"a?.txt", "a.txt", true}, // a "?" may stand for nothing before a dot
    {"a?.txt", "abc.txt", false},
    {"??", "a", true},
    {"??", "abc", false},
    {"a?c", "a.c", false},
    {"LIST?.PRN", "list7.prn", true},
    {"l*t*.p?n", "LongText.pRn", true},
    {"[ab].prn", "[ab].prn", true},
    {"[ab].prn", "a.prn", false},
    {"", "a", false},
    {"ÚČET*.prn", "účet7.PRN", true},
    {"*.prn", "\xe9t\xe9.prn", true}, // a name that is not UTF-8
    {"*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
     false},
};

INSTANTIATE_TEST_SUITE_P(Masks, FileMaskTest, ::testing::ValuesIn(kMaskCases));

// Keeps the names in the order found, so order checks compare whole lists.
std::vector<std::string> Names(const std::vector<FoundName> &found)
{
    std::vector<std::string> names;
    for (const FoundName &f : found)
        names.push_back(f.name);
    return names;
}

// Of the '*.prn' entries, the hidden file, the folder and the fifo are left out while the symlink
// to a regular file stays; the order ignores case, putting A2 after a and C after b.
TEST(ScanFolder, ListsMatchingCandidatesInNameOrder)
{
    TempDir dir{"service"};
    for (const char *name : {"b.prn", "C.PRN", "a.prn", "A2.prn", "x.txt", ".hidden.prn"})
        WriteOldFile(dir / name, "x");
    std::filesystem::create_directory(dir / "folder.prn");
    // A named pipe gives an entry that is neither a regular file nor a folder.
    ASSERT_EQ(mkfifo((dir / "fifo.prn").c_str(), 0644), 0);
    std::filesystem::create_symlink(dir / "b.prn", dir / "link.prn");

    std::vector<FoundName> found;
    ASSERT_TRUE(ScanFolder(dir.Path() + "/", FileMask("*.prn"), &found));
    EXPECT_EQ(Names(found),
              (std::vector<std::string>{"a.prn", "A2.prn", "b.prn", "C.PRN", "link.prn"}));
    for (const FoundName &f : found)
        EXPECT_NE(f.type, EntryKind::Other) << f.name;
}

TEST(ScanFolder, EmptyFolderIsTheCurrentOne)
{
    TempDir dir{"service"};
    WriteOldFile(dir / "here.prn", "x");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    std::vector<FoundName> found;
    const bool read = ScanFolder("", FileMask("*.prn"), &found);
    // The working folder is restored before the ASSERT, so a failure does not leave later tests
    // inside the temporary folder.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(read);
    EXPECT_EQ(Names(found), std::vector<std::string>{"here.prn"});
}

TEST(ScanFolder, MissingFolderIsReported)
{
    TempDir dir{"service"};
    // A stale entry is put in first, to show that a failed scan clears the list.
    std::vector<FoundName> found{{"stale", EntryKind::Regular}};
    EXPECT_FALSE(ScanFolder(dir / "gone/", FileMask("*"), &found));
    EXPECT_TRUE(found.empty());
}

TEST(SortIgnoringCase, LargeFolderSortsInPiecesToTheSameOrder)
{
    // Names whose case alternates, with some twins differing in case alone,
    // in a shuffled order: enough of them for the sort to run in pieces.
    std::vector<std::string> expected;
    for (int i = 0; i < 20000; ++i) {
        char name[16];
        // With i = 1 this gives "list00001.prn" and with i = 0 "LIST00000.prn"; the 13 characters
        // fit the 16-byte buffer.
        std::snprintf(name, sizeof name, "%s%05d.prn", i % 2 ? "list" : "LIST", i);
        // Every thousandth name is added twice, upper case then lower case, so the sort must keep
        // names equal but for case with the upper-case one first: for i = 0, "LIST00000.PRN"
        // before "list00000.prn", making 20,020 names in all.
        if (i % 1000 == 0) {
            std::string upper = name;
            std::transform(upper.begin(), upper.end(), upper.begin(),
                           [](unsigned char c) { return char(std::toupper(c)); });
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            expected.push_back(upper);
            expected.push_back(lower);
        } else {
            expected.push_back(name);
        }
    }
    std::vector<FoundName> found;
    for (const std::string &name : expected)
        found.push_back({name, EntryKind::Regular});
    // A fixed seed makes the shuffled order the same on every run.
    std::shuffle(found.begin(), found.end(), std::mt19937(13));

    int turns = 0;
    SortIgnoringCase(&found, [&] { ++turns; });
    EXPECT_EQ(Names(found), expected);
    EXPECT_GT(turns, 1) << "the sort never handed back control";
}

} // namespace
