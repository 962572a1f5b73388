/*
 * Thin POSIX wrappers that return 0 on success, or else errno as it is right after the failed
 * call.
 */
#include "platform/newfiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int CreateNewFile(const std::string &path, int *fd)
{
    *fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return *fd < 0 ? errno : 0;
}

int LinkNewName(const std::string &from, const std::string &to)
{
    // link fails with EEXIST where to exists, so it never replaces a name.
    return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RenameOver(const std::string &from, const std::string &to)
{
    // std::rename replaces an existing to.
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RemoveName(const std::string &path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int SyncToDisk(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

bool NameTaken(int err) { return err == EEXIST; }

// These are the errno values of a file system that refuses a second name.
bool NoHardLinks(int err) { return err == EPERM || err == EOPNOTSUPP || err == ENOSYS; }

QString ErrorText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

unsigned ProcessId() { return unsigned(::getpid()); }
