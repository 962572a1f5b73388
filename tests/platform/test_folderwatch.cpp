// The folder watch against writer processes: the program's own user, and
// another user whose files take no read lease.

#include "platform/folderwatch.h"
#include "tempdir.h"
#include "writer.h"

#include <gtest/gtest.h>

#include <unistd.h>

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

} // namespace
