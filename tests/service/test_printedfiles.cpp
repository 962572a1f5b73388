// Printed files the program cannot claim, remembered across a restart: in a
// sticky folder (mode 1777) another user's printout cannot be moved away, so
// it stays where it is after printing. The next run must not print it again,
// and must print what was added to it, or a new file put under its name.
// Each run is a child process whose root is bound by the permission bits, so
// the sticky bit refuses it the move as it refuses any other user.

#include "plainsettings.h"
#include "restricted.h"
#include "servicefakes.h"

#include "service/pollservice.h"
#include "service/printedfiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Facts = std::vector<std::string>;

// Users of no account: the folder's owner and the file's, neither of them
// the user the service runs as.
constexpr uid_t kFolderOwner = 65533;
constexpr uid_t kOtherUser = 65534;

// Puts a printout of the other user, finished a minute ago, under path: a new
// file, never the one there before.
void OthersFile(const std::string &path, const std::string &text)
{
    const std::string part = path + ".new";
    WriteOldFile(part, text);
    ASSERT_EQ(chown(part.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(std::rename(part.c_str(), path.c_str()), 0);
}

void AppendTo(const std::string &file, const std::string &text)
{
    const int fd = open(file.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
    AgeFile(file);
}

class PrintedFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseServiceSettings(dir / "*.prn");
        boxes.attended = false;
        if (geteuid() != 0)
            GTEST_SKIP() << "giving a file to another user needs root";
        ASSERT_EQ(chown(dir.Path().c_str(), kFolderOwner, kFolderOwner), 0);
        ASSERT_EQ(chmod(dir.Path().c_str(), 01777), 0);
    }

    // A run of the program: a few ticks; what it printed, sheet by sheet.
    ChildReport Run() const
    {
        return RunBoundByPermissions([this] {
            FakeHost host;
            FakeGrid grid;
            FakeTimer timer;
            FakePrinter printer;
            double now = 0;
            PollService service{host, grid, timer, printer, [&] { return now; }};
            for (int tick = 0; tick < 3; ++tick) {
                now += 60;
                service.ScanAndPrint();
            }
            Facts facts;
            for (const std::vector<std::string> &sheet : printer.Sheets())
                for (const std::string &line : sheet)
                    facts.push_back(line);
            return facts;
        });
    }

    TempDir dir{"printed"};
    FakeMessages boxes;
};

struct BetweenRuns {
    const char *name;
    // What happens to the printed file while the program is not running.
    std::function<void(const std::string &file)> change;
    Facts printedAfterRestart;
    bool rememberedAfterRestart;
};

class PrintedFilesRestart : public PrintedFilesTest,
                            public ::testing::WithParamInterface<BetweenRuns> {};

TEST_P(PrintedFilesRestart, AnotherUsersPrintedFileIsRememberedAcrossARestart)
{
    ASSERT_NO_FATAL_FAILURE(OthersFile(dir / "a.prn", "text\n"));
    const ChildReport first = Run();
    if (!first.ran)
        GTEST_SKIP() << first.why;
    ASSERT_EQ(first.facts, Facts{"text"});
    ASSERT_TRUE(Exists(dir / "a.prn")) << "the sticky folder let the run move it";
    ASSERT_TRUE(Exists(PrintedFilesPath(dir / ".velotyp")));

    ASSERT_NO_FATAL_FAILURE(GetParam().change(dir / "a.prn"));
    const ChildReport second = Run();
    ASSERT_TRUE(second.ran) << second.why;
    EXPECT_EQ(second.facts, GetParam().printedAfterRestart);
    // What is remembered stays bounded: a file gone is forgotten.
    EXPECT_EQ(Exists(PrintedFilesPath(dir / ".velotyp")), GetParam().rememberedAfterRestart);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PrintedFilesRestart,
    ::testing::Values(BetweenRuns{"Unchanged", [](const std::string &) {}, {}, true},
                      BetweenRuns{"GrownByATail",
                                  [](const std::string &file) { AppendTo(file, "more\n"); },
                                  {"more"},
                                  true},
                      BetweenRuns{"ReplacedByANewFile",
                                  [](const std::string &file) { OthersFile(file, "new\n"); },
                                  {"new"},
                                  true},
                      BetweenRuns{"Removed",
                                  [](const std::string &file) { std::remove(file.c_str()); },
                                  {},
                                  false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
