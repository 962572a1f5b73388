/*
 * Tests the INI reader and writer against files in a temporary folder. IniRead looks up one value
 * per call by section and key. IniSnapshot reads the file once and answers later lookups from that
 * copy. IniWrite changes a single key and returns 0 or an errno value. Each table-driven test
 * rewrites the file for every case, so no case depends on the one before it, and the write tests
 * check the exact bytes afterwards as well as the file mode, a symbolic link and the folder's
 * entries.
 */
#include "settings/inifile.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // Lists the names in the test folder in directory_iterator's order, which is unspecified, so
    // the tests compare it only where exactly one entry is expected.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        return names;
    }

    TempDir temp{"ini"};
    const std::string dir = temp.Path();
    // The file every case reads and writes; other names in dir are made only by tests that check
    // behaviour on them.
    const std::string path = dir + "/velotyp.ini";
};

struct ReadCase {
    const char *what;
    std::string content;
    const char *section;
    const char *key;
    std::string expected;
};

TEST_F(IniFileTest, ReadFindsValuesAsThePrivateProfileFunctionsDo)
{
    // The expected values pin down these rules: names match in any letter case, blanks around a
    // value or a header name are trimmed, a BOM and a CR are dropped, the first matching key wins
    // even across a repeated section, and a missing key or section gives an empty string. A value
    // is also cut to 255 bytes, so 300 x characters come back as 255.
    const ReadCase cases[] = {
        {"plain", "[System]\nTimer=5\n", "System", "Timer", "5"},
        {"letter case of names", "[sYsTeM]\ntimer=7\n", "System", "TIMER", "7"},
        {"blanks around value", "[System]\n  Timer \t=  12 x \t\n", "System", "Timer", "12 x"},
        {"blanks in header", "[ System ]\nTimer=3\n", "System", "Timer", "3"},
        {"CR LF", "[System]\r\nTimer=9\r\nMinimize=0\r\n", "System", "Timer", "9"},
        {"byte-order mark", "\xEF\xBB\xBF[System]\nTimer=4\n", "System", "Timer", "4"},
        {"no final line end", "[System]\nTimer=8", "System", "Timer", "8"},
        {"bytes as they stand", "[Path]\nPath1=C:\\OUT\\a=b;c,d \xE8\x9A.prn\n", "Path", "Path1",
         "C:\\OUT\\a=b;c,d \xE8\x9A.prn"},
        {"first of two keys", "[System]\nTimer=1\nTimer=2\n", "System", "Timer", "1"},
        {"key of a repeated section", "[System]\nA=1\n[Font]\n[System]\nTimer=6\n", "System",
         "Timer", "6"},
        {"missing section", "[Font]\nTimer=5\n", "System", "Timer", ""},
        {"missing key", "[System]\nTimerX=5\n", "System", "Timer", ""},
        {"key in another section", "[Font]\nTimer=5\n[System]\n", "System", "Timer", ""},
        {"key before any section", "Timer=5\n[System]\n", "System", "Timer", ""},
        {"empty value", "[System]\nTimer=\n", "System", "Timer", ""},
        {"comment line", "[System]\n;Timer=5\n", "System", "Timer", ""},
        {"cut at 255 bytes", "[Path]\nPath1=" + std::string(300, 'x') + "\n", "Path", "Path1",
         std::string(255, 'x')},
    };
    for (const ReadCase &c : cases) {
        // WriteFile replaces the whole file, so each case sees only its own content.
        WriteFile(path, c.content);
        EXPECT_EQ(IniRead(path, c.section, c.key), c.expected) << c.what;
    }
}

TEST_F(IniFileTest, ReadOfSomethingThatIsNoFileGivesNothing)
{
    // A missing file and a folder both give an empty string rather than an error.
    EXPECT_EQ(IniRead(dir + "/missing.ini", "System", "Timer"), "");
    EXPECT_EQ(IniRead(dir, "System", "Timer"), "");
    // A FIFO must not block the reader.
    const std::string fifo = dir + "/fifo.ini";
    // A FIFO opened for reading would wait for a writer, so the reader must refuse it with "" and
    // IniWrite must refuse it with EINVAL.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(IniRead(fifo, "System", "Timer"), "");
    EXPECT_EQ(IniWrite(fifo, "System", "Timer", "5"), EINVAL);
}

TEST_F(IniFileTest, SnapshotReadsTheFileOnce)
{
    WriteFile(path, "[System]\nTimer=5\n");
    // The snapshot keeps what it read at construction; only IniRead, which opens the file again,
    // sees the later change to 6.
    IniSnapshot snapshot(path);
    WriteFile(path, "[System]\nTimer=6\n");
    EXPECT_EQ(snapshot.Read("System", "Timer"), "5");
    EXPECT_EQ(IniRead(path, "System", "Timer"), "6");
}

struct WriteCase {
    const char *what;
    std::string before;
    const char *section;
    const char *key;
    const char *value;
    std::string after;
};

TEST_F(IniFileTest, WriteChangesOnlyWhatItMust)
{
    // New keys go after the last non-blank line of the first matching section, so blank lines
    // before the next section stay after them. An existing key line keeps its spelling and spacing
    // and only its value changes. Line ends follow the file's (CR LF when it uses CR LF), and a
    // missing final line end is added before appended text.
    const WriteCase cases[] = {
        {"new section at the end", "[Font]\nPICA=Arial=10\n", "System", "Timer", "5",
         "[Font]\nPICA=Arial=10\n[System]\nTimer=5\n"},
        {"new section after a last line without line end", "[Font]\nPICA=Arial=10", "System",
         "Timer", "5", "[Font]\nPICA=Arial=10\n[System]\nTimer=5\n"},
        {"new key at the end of its section, before blank lines",
         "[System]\nTimer=5\n\n\n[Path]\nPath1=*.prn\n", "SYSTEM", "Minimize", "1",
         "[System]\nTimer=5\nMinimize=1\n\n\n[Path]\nPath1=*.prn\n"},
        {"new key into an empty last section", "[Path]\nPath1=a\n[System]", "System", "Timer", "5",
         "[Path]\nPath1=a\n[System]\nTimer=5\n"},
        {"value replaced in place, spelling and spacing kept",
         "; hand-made\n[system]\n  TIMER = 5\nOther=x\n", "System", "Timer", "10",
         "; hand-made\n[system]\n  TIMER = 10\nOther=x\n"},
        {"CR LF file keeps CR LF, new lines too", "[System]\r\nTimer=5\r\n", "System", "Minimize",
         "0", "[System]\r\nTimer=5\r\nMinimize=0\r\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[System]\nTimer=5\n", "System", "Timer", "6",
         "\xEF\xBB\xBF[System]\nTimer=6\n"},
        {"first of two sections", "[System]\nA=1\n[Font]\nB=2\n[System]\nC=3\n", "System", "Timer",
         "5", "[System]\nA=1\nTimer=5\n[Font]\nB=2\n[System]\nC=3\n"},
        {"commented key is not replaced", "[System]\n;Timer=5\n", "System", "Timer", "6",
         "[System]\n;Timer=5\nTimer=6\n"},
        {"empty value and bytes as they stand", "", "Path", "Path1", "C:\\A=B;c,d",
         "[Path]\nPath1=C:\\A=B;c,d\n"},
        {"empty value", "[Path]\nPath2=x\n", "Path", "Path2", "", "[Path]\nPath2=\n"},
    };
    for (const WriteCase &c : cases) {
        WriteFile(path, c.before);
        EXPECT_EQ(IniWrite(path, c.section, c.key, c.value), 0) << c.what;
        EXPECT_EQ(ReadWholeFile(path), c.after) << c.what;
        // Reading back each value proves it round-trips, including "" for the empty value.
        EXPECT_EQ(IniRead(path, c.section, c.key), c.value) << c.what;
    }
}

TEST_F(IniFileTest, FirstWriteCreatesTheFileWithTheUsualMode)
{
    // A umask of 022 makes the expected mode 0644 hold whatever mask the caller had; the old mask
    // is restored right after the write.
    mode_t mask = ::umask(022);
    EXPECT_EQ(IniWrite(path, "System", "Timer", "5"), 0);
    ::umask(mask);
    EXPECT_EQ(ReadWholeFile(path), "[System]\nTimer=5\n");
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    // Only velotyp.ini may remain after a successful first write.
    EXPECT_EQ(Entries(), std::vector<std::string>{"velotyp.ini"}) << "no temporary file left";
}

TEST_F(IniFileTest, WriteKeepsModeAndSymbolicLink)
{
    const std::string real = dir + "/real.ini";
    WriteFile(real, "[System]\nTimer=5\n");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    // The link target is relative, so the link resolves to real.ini inside dir.
    ASSERT_EQ(::symlink("real.ini", path.c_str()), 0);

    EXPECT_EQ(IniWrite(path, "System", "Timer", "6"), 0);

    // The write must go through the link: the link stays a link, real.ini gets the new value, and
    // real.ini's 0640 mode is kept.
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(ReadWholeFile(real), "[System]\nTimer=6\n");
    struct stat info;
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

struct FailCase {
    const char *what;
    std::string file;
    const char *section;
    const char *key;
    const char *value;
    int error;
};

TEST_F(IniFileTest, FailedWriteReportsErrnoAndChangesNothing)
{
    const std::string before = "[System]\nTimer=5\n";
    WriteFile(path, before);
    // Each case must fail before touching anything. A missing folder gives ENOENT and the folder
    // is not created, and a folder path gives EISDIR. A value holding a line end, a key with = or
    // only blanks, or a section name with ] gives EINVAL; a value like "6\n[Font]" would otherwise
    // add a section of its own.
    const FailCase cases[] = {
        {"missing folder", dir + "/none/velotyp.ini", "System", "Timer", "6", ENOENT},
        {"a folder, not a file", dir, "System", "Timer", "6", EISDIR},
        {"value of two lines", path, "System", "Timer", "6\n[Font]", EINVAL},
        {"value with CR", path, "System", "Timer", "6\r", EINVAL},
        {"key with =", path, "System", "Ti=mer", "6", EINVAL},
        {"empty key", path, "System", " ", "6", EINVAL},
        {"section with ]", path, "Sys]tem", "Timer", "6", EINVAL},
    };
    for (const FailCase &c : cases) {
        EXPECT_EQ(IniWrite(c.file, c.section, c.key, c.value), c.error) << c.what;
        // The check reads path rather than c.file, so every case also proves that the existing
        // file is unchanged byte for byte.
        EXPECT_EQ(ReadWholeFile(path), before) << c.what;
    }
    EXPECT_FALSE(fs::exists(dir + "/none"));
    // No temporary file from any failed attempt is left in the folder.
    EXPECT_EQ(Entries(), std::vector<std::string>{"velotyp.ini"});
}

} // namespace
