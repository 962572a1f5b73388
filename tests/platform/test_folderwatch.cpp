// The folder watch against writer processes: the program's own user, and
// another user whose files take no read lease.

#include "platform/folderwatch.h"
#include "tempdir.h"
#include "writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

TEST(FolderWatchTest, FileWrittenAndNotClosedIsBeingWrittenWhoeverWritesIt)
{
    for (const bool otherUser : {false, true}) {
        if (otherUser && geteuid() != 0) {
            GTEST_SKIP() << "another user's writer needs root to start";
        }
        TempDir dir{"watch"};
        FolderWatch watch;
        watch.SetFolders({dir.Path() + "/"});
        const std::string path = dir / "LPT1.PRN";
        Producer producer(path, "line\n", otherUser);
        ASSERT_TRUE(producer.Ok()) << otherUser;
        EXPECT_TRUE(watch.ReadEvents());
        EXPECT_TRUE(watch.BeingWritten(path)) << otherUser;
        producer.Release();
        EXPECT_TRUE(watch.ReadEvents());
        EXPECT_FALSE(watch.BeingWritten(path)) << otherUser;
    }
}

TEST(FolderWatchTest, FoldersOutsideTheListAreNoLongerWatched)
{
    TempDir dir{"watch"};
    FolderWatch watch;
    const std::string folder = dir.Path() + "/";
    watch.SetFolders({folder, "/nonexistent/folder/"});
    WriteFile(dir / "a.prn", "x");
    EXPECT_TRUE(watch.ReadEvents());
    watch.SetFolders({});
    WriteFile(dir / "b.prn", "x");
    EXPECT_FALSE(watch.ReadEvents());
}

// The tick scans only what the watch reports: every way a file arrives or
// changes is reported, once, and a folder that cannot be watched says so.
TEST(FolderWatchTest, ReportsEachFileMadeMovedInWrittenOrRedatedOnce)
{
    TempDir dir{"watch"};
    TempDir elsewhere{"elsewhere"};
    const std::string folder = dir.Path() + "/";
    WriteFile(dir / "old.prn", "x");
    WriteFile(elsewhere / "moved.prn", "x");
    FolderWatch watch;
    watch.SetFolders({folder, "/nonexistent/folder/"});
    EXPECT_TRUE(watch.Sees(folder));
    EXPECT_FALSE(watch.Sees("/nonexistent/folder/"));

    WriteFile(dir / "new.prn", "x");
    std::filesystem::rename(elsewhere / "moved.prn", dir / "moved.prn");
    AgeFile(dir / "old.prn");
    ASSERT_TRUE(watch.ReadEvents());
    std::vector<std::string> touched = watch.TakeTouched();
    std::sort(touched.begin(), touched.end());
    EXPECT_EQ(touched,
              (std::vector<std::string>{dir / "moved.prn", dir / "new.prn", dir / "old.prn"}));
    EXPECT_TRUE(watch.TakeTouched().empty());
    EXPECT_FALSE(watch.TakeOverflow());
}

} // namespace
