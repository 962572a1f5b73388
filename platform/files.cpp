#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(kNameTaken == kErrnoBase + EEXIST && kNotTheSameFile == kErrnoBase + ESTALE);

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

long ReadFirstBytes(const std::string &path, char *data, std::size_t size)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    close(fd);
    return long(got);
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

bool HeldOpenForWritingAt(const std::string &path, bool *known)
{
    *known = false;
    if (path.find('\0') != std::string::npos)
        return false;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    IgnoreLeaseBreakSignal();
    bool held = false;
    if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        fcntl(fd, F_SETLEASE, F_UNLCK);
        *known = true;
    } else if (errno == EAGAIN) {
        *known = true;
        held = true;
    }
    close(fd);
    return held;
}

namespace {

// rename(2) that never replaces: renameat2 where the file system has it, else
// a hard link and an unlink, else a rename after a look (nothing but this
// program writes into its hidden folders).
int RenameNoReplace(const char *from, const char *to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return ErrorFromErrno(errno);
    if (link(from, to) == 0) {
        if (unlink(from) == 0)
            return 0;
        const int err = errno;
        unlink(to);
        return ErrorFromErrno(err);
    }
    if (errno == EEXIST)
        return kNameTaken;
    struct stat st {};
    if (lstat(to, &st) == 0)
        return kNameTaken;
    if (rename(from, to) != 0)
        return ErrorFromErrno(errno);
    return 0;
}

} // namespace

int RenameSameFile(const std::string &from, const std::string &to, const FileIdentity *expected)
{
    if (from.empty() || from.find('\0') != std::string::npos || to.find('\0') != std::string::npos)
        return kMissing;
    // The lease is only taken where it can be: a file that cannot be read, or
    // another owner's, is still renamed, as it would be deleted.
    const int fd = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    bool leased = false;
    if (fd >= 0) {
        IgnoreLeaseBreakSignal();
        leased = fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    }
    int result = 0;
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0)
        result = ErrorFromErrno(errno);
    else if (expected && (st.st_dev != expected->device || st.st_ino != expected->inode))
        result = kNotTheSameFile;
    else
        result = RenameNoReplace(from.c_str(), to.c_str());
    if (leased)
        fcntl(fd, F_SETLEASE, F_UNLCK);
    if (fd >= 0)
        close(fd);
    return result;
}

int MakeFolder(const std::string &path, unsigned mode)
{
    if (mkdir(path.c_str(), mode_t(mode)) == 0)
        return 0;
    const int err = errno;
    struct stat st {};
    if (err == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return 0;
    return ErrorFromErrno(err);
}

int WriteNewFileFrom(const std::string &path, int fd, off_t from, off_t to,
                     const timespec &modified)
{
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0)
        return errno == EEXIST ? kNameTaken : ErrorFromErrno(errno);
    char block[65536];
    int result = 0;
    for (off_t at = from; at < to && result == 0;) {
        const ssize_t got =
            pread(fd, block, std::size_t(std::min<off_t>(off_t(sizeof block), to - at)), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            result = got < 0 ? ErrorFromErrno(errno) : kErrnoBase + EIO;
            break;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(out, block + done, std::size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                result = ErrorFromErrno(errno);
                break;
            }
            done += put;
        }
        at += got;
    }
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    if (result == 0 && (futimens(out, times) != 0 || fsync(out) != 0))
        result = ErrorFromErrno(errno);
    close(out);
    // A half-written file must not be printed as if it were the whole.
    if (result != 0)
        unlink(path.c_str());
    return result;
}

bool SeekFile(int fd, off_t offset) { return lseek(fd, offset, SEEK_SET) == offset; }

void SyncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
