// File operations: error codes, identities and deletion on real files.

#include "platform/files.h"
#include "restricted.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh TempDir, built before the test body runs.
class FilesTest : public ::testing::Test {
protected:
    TempDir dir{"files"};
};

TEST(ErrorCodes, MissingAndRefusedHaveTheirOwnCodesAndNothingElseCollides)
{
    // Sweeps errno values 1 to 199. Only ENOENT, ENOTDIR and ENAMETOOLONG may become kMissing, and
    // only EACCES and EPERM may become kLocked. Every other value is offset by kErrnoBase, so
    // EISDIR comes back as kErrnoBase + EISDIR.
    for (int err = 1; err < 200; ++err) {
        SCOPED_TRACE(err);
        const int code = ErrorFromErrno(err);
        if (err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG)
            EXPECT_EQ(code, kMissing);
        else if (err == EACCES || err == EPERM)
            EXPECT_EQ(code, kLocked);
        else
            EXPECT_EQ(code, kErrnoBase + err);
    }
}

TEST_F(FilesTest, DeleteFile)
{
    const std::string path = dir.File("a.prn", "x");
    EXPECT_EQ(DeleteFileAt(path), 0);
    EXPECT_FALSE(fs::exists(path));
    // Deleting the same path a second time reports kMissing rather than success.
    EXPECT_EQ(DeleteFileAt(path), kMissing);
    // A missing parent folder also counts as missing.
    EXPECT_EQ(DeleteFileAt(dir / "none/a.prn"), kMissing);
    fs::create_directory(dir / "folder.prn");
    // A folder is refused with its errno offset, and it stays in place.
    EXPECT_EQ(DeleteFileAt(dir / "folder.prn"), kErrnoBase + EISDIR);
    EXPECT_TRUE(fs::exists(dir / "folder.prn"));
}

TEST_F(FilesTest, DeleteInAFolderWithoutWriteAccessIsRefused)
{
    const std::string path = dir.File("a.prn", "x");
    // Removing a file needs write access to its folder, not to the file, so only the folder loses
    // write permission.
    fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    const ChildReport r =
        RunBoundByPermissions([&path] { return std::vector{std::to_string(DeleteFileAt(path))}; });
    // When the bound child cannot run here, the test is skipped with its reason instead of
    // failing.
    if (!r.ran)
        GTEST_SKIP() << r.why;
    EXPECT_EQ(r.facts, std::vector<std::string>{std::to_string(kLocked)});
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(FilesTest, IdentityChangesWithTheContents)
{
    const std::string path = dir.File("a.prn", "abc");
    FileIdentity before;
    ASSERT_TRUE(IdentityOf(path, &before));
    FileIdentity same;
    ASSERT_TRUE(IdentityOf(path, &same));
    EXPECT_EQ(before, same);

    // Rewritten with the same size and time stamp, but a new file in its place.
    const std::string other = dir.File("b.prn", "xyz");
    // The original's access and modification times are copied onto the other file before it is
    // renamed over the original. Size and times then match, and only the file itself differs.
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
    fs::rename(other, path);
    FileIdentity replaced;
    ASSERT_TRUE(IdentityOf(path, &replaced));
    EXPECT_FALSE(before == replaced);

    // The same file, one byte longer.
    FileIdentity grown = replaced;
    // The file grows from 3 to 4 bytes.
    std::ofstream(path, std::ios::binary | std::ios::app) << "!";
    ASSERT_TRUE(IdentityOf(path, &grown));
    EXPECT_FALSE(replaced == grown);

    // The same size, a new modification time.
    const timespec later[2] = {{0, UTIME_OMIT}, {grown.modified.tv_sec + 5, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    FileIdentity touched;
    ASSERT_TRUE(IdentityOf(path, &touched));
    EXPECT_FALSE(grown == touched);

    FileIdentity none;
    EXPECT_FALSE(IdentityOf(dir / "missing.prn", &none));
}

TEST_F(FilesTest, ReadAfterOpen)
{
    const std::string path = dir.File("a.prn", "hello");
    int error = -1;
    FileIdentity id;
    const int fd = OpenPrintFile(path, &error, &id);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(id.size, 5);
    char buf[16];
    // Reads "he", which leaves the position at 2.
    EXPECT_EQ(ReadFileBytes(fd, buf, 2, &error), 2);
    // A look ahead leaves the position where it was.
    EXPECT_EQ(PeekFileBytes(fd, 1, buf, sizeof buf, &error), 2);
    EXPECT_EQ(std::string(buf, 2), "lo");
    EXPECT_EQ(PeekFileBytes(fd, 3, buf, sizeof buf, &error), 0);
    EXPECT_EQ(ReadFileBytes(fd, buf, sizeof buf, &error), 3);
    EXPECT_EQ(std::string(buf, 3), "llo");
    EXPECT_EQ(ReadFileBytes(fd, buf, sizeof buf, &error), 0);
    CloseFile(fd);
    // Once the descriptor is closed, reads and peeks return -1 with EBADF offset by kErrnoBase.
    EXPECT_EQ(ReadFileBytes(fd, buf, sizeof buf, &error), -1);
    EXPECT_EQ(error, kErrnoBase + EBADF);
    EXPECT_EQ(PeekFileBytes(fd, 0, buf, sizeof buf, &error), -1);
    EXPECT_EQ(error, kErrnoBase + EBADF);
}

} // namespace
