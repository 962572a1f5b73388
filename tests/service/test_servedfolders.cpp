// One server per folder: two poll services on one folder print every file
// once, the one left out says which process serves the folder, and the folder
// is served again once that process is gone.

#include "plainsettings.h"
#include "servicefakes.h"

#include "platform/folderlock.h"
#include "service/pollservice.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A poll service with fakes of its own.
struct Instance {
    FakeHost host;
    FakeGrid grid;
    FakeTimer timer;
    FakePrinter printer;
    double now = 0;
    PollService service{host, grid, timer, printer, [this] { return now; }};
};

class ServedFoldersTest : public ::testing::Test {
protected:
    void SetUp() override { UseServiceSettings(dir / "*.prn"); }

    TempDir dir{"served"};
    FakeMessages boxes;
};

TEST_F(ServedFoldersTest, TwoInstancesOnOneFolderPrintEveryFileOnce)
{
    auto first = std::make_unique<Instance>();
    Instance second;
    for (int i = 0; i < 40; ++i)
        WriteOldFile(dir / ("f" + std::to_string(i) + ".prn"), "line " + std::to_string(i) + "\n");
    for (int tick = 0; tick < 45; ++tick) {
        first->service.ScanAndPrint();
        second.service.ScanAndPrint();
    }
    EXPECT_EQ(first->printer.Count("BeginDoc"), 40);
    EXPECT_EQ(second.printer.Count("BeginDoc"), 0);
    EXPECT_EQ(second.grid.RowCount(), 1);
    EXPECT_TRUE(second.host.Caption().contains(u"obsluhuje iný proces (PID "_s
                                               + QString::number(getpid()) + u')'))
        << second.host.Caption().toStdString();

    // The lock goes with its holder; the folder is served again.
    first.reset();
    WriteOldFile(dir / "late.prn", "late\n");
    second.service.ScanAndPrint();
    EXPECT_EQ(second.printer.Count("BeginDoc"), 1);
    EXPECT_FALSE(second.host.Caption().contains(u"obsluhuje"_s));
}

TEST_F(ServedFoldersTest, LockOfAKilledProcessDiesWithIt)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const FolderLock lock = LockClaimFolder(dir / ".velotyp");
        const char c = lock.fd >= 0 ? '1' : '0';
        (void)!write(ready[1], &c, 1);
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    close(ready[1]);
    ASSERT_EQ(c, '1');

    const FolderLock held = LockClaimFolder(dir / ".velotyp");
    EXPECT_EQ(held.fd, -1);
    EXPECT_TRUE(held.elsewhere);
    EXPECT_EQ(held.holder, long(child));

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const FolderLock after = LockClaimFolder(dir / ".velotyp");
    EXPECT_GE(after.fd, 0);
    ReleaseFolderLock(after.fd);
}

} // namespace
