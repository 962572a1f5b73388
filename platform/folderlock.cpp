#include "platform/folderlock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The holder writes its process id into the file once it holds the lock.
long HolderIn(int fd)
{
    char text[32] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    return got > 0 ? std::strtol(text, nullptr, 10) : 0;
}

} // namespace

FolderLock LockClaimFolder(const std::string &claimFolder)
{
    FolderLock lock;
    if (::mkdir(claimFolder.c_str(), 0700) != 0 && errno != EEXIST)
        return lock;
    const std::string path = claimFolder + "/" + kFolderLockName;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    // Another user's lock file in a folder of ours still locks: a lock needs
    // no write access.
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // Another user's claim folder belongs to that user's instance.
        struct stat st {};
        lock.elsewhere = errno == EACCES && ::stat(claimFolder.c_str(), &st) == 0
                         && S_ISDIR(st.st_mode) && st.st_uid != ::geteuid();
        return lock;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK) {
            lock.elsewhere = true;
            lock.holder = HolderIn(fd);
        }
        ::close(fd);
        return lock;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // The id only names the holder in messages; the lock itself holds.
    }
    lock.fd = fd;
    return lock;
}

void ReleaseFolderLock(int fd)
{
    if (fd >= 0)
        ::close(fd);
}
