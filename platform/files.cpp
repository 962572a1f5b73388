#include "platform/files.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The lease-break signal (SIGIO unless F_SETSIG changed it) ends a process
// that does not handle it. A writer that opens the file during the instant a
// lease is held makes the kernel send it, so it is ignored unless the program
// installed a handler of its own.
void IgnoreLeaseBreakSignal()
{
    static const bool done = [] {
        struct sigaction current {};
        if (sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL
            && !(current.sa_flags & SA_SIGINFO)) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            sigaction(SIGIO, &ignore, nullptr);
        }
        return true;
    }();
    (void)done;
}

// True while another process holds the file open for writing: a read lease is
// refused exactly then. The lease is given back at once. Where leases are not
// allowed (another owner's file, file systems without leases) the file counts
// as free.
bool HeldOpenForWriting(int fd)
{
    IgnoreLeaseBreakSignal();
    if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        fcntl(fd, F_SETLEASE, F_UNLCK);
        return false;
    }
    return errno == EAGAIN;
}

FileIdentity IdentityFromStat(const struct stat &st)
{
    FileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = st.st_mtim;
    return id;
}

} // namespace

bool FileIdentity::operator==(const FileIdentity &other) const
{
    return device == other.device && inode == other.inode && size == other.size
           && modified.tv_sec == other.modified.tv_sec
           && modified.tv_nsec == other.modified.tv_nsec;
}

int ErrorFromErrno(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
        return kMissing;
    case EACCES:
    case EPERM:
        return kLocked;
    default:
        return kErrnoBase + err;
    }
}

int OpenPrintFile(const std::string &path, int *error, FileIdentity *identity)
{
    // A name with a NUL in it would open a different, shorter name.
    if (path.empty() || path.find('\0') != std::string::npos) {
        *error = kMissing;
        return -1;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = ErrorFromErrno(errno);
        return -1;
    }
    if (HeldOpenForWriting(fd)) {
        *error = kLocked;
        close(fd);
        return -1;
    }
    // Examined after the writer check: a later change of the contents needs a
    // new writer, and then it shows in the identity taken before deletion.
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        *error = ErrorFromErrno(errno);
        close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = ErrorFromErrno(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        close(fd);
        return -1;
    }
    *error = 0;
    if (identity)
        *identity = IdentityFromStat(st);
    return fd;
}

long ReadFileBytes(int fd, char *data, std::size_t size, int *error)
{
    for (;;) {
        const ssize_t got = read(fd, data, size);
        if (got >= 0)
            return long(got);
        if (errno != EINTR) {
            *error = ErrorFromErrno(errno);
            return -1;
        }
    }
}

long PeekFileBytes(int fd, off_t ahead, char *data, std::size_t size, int *error)
{
    const off_t position = lseek(fd, 0, SEEK_CUR);
    if (position < 0) {
        *error = ErrorFromErrno(errno);
        return -1;
    }
    for (;;) {
        const ssize_t got = pread(fd, data, size, position + ahead);
        if (got >= 0)
            return long(got);
        if (errno != EINTR) {
            *error = ErrorFromErrno(errno);
            return -1;
        }
    }
}

void CloseFile(int fd)
{
    if (fd >= 0)
        close(fd);
}

bool IdentityOf(const std::string &path, FileIdentity *identity)
{
    struct stat st {};
    if (path.find('\0') != std::string::npos || stat(path.c_str(), &st) != 0)
        return false;
    *identity = IdentityFromStat(st);
    return true;
}

int DeleteFileAt(const std::string &path)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return kMissing;
    if (unlink(path.c_str()) != 0)
        return ErrorFromErrno(errno);
    return 0;
}

void SyncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
