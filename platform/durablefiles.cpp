/*
 * Reads and rewrites whole files so that a crash leaves either the old contents or the new ones.
 * ReadRegularFile can fill a FileStatus that ReplaceKeepingOwner later takes as old, so a rewrite
 * keeps the file's owner and mode. Every replacement and copy follows the same order: write to a
 * separate name in the target's folder, flush it to disk, then give it the final name by rename or
 * hard link, then sync the folder. WriteAll and ReadRest are the retrying loops under all of them.
 */
#include "platform/durablefiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Loops because write may take only part of the buffer; EINTR is retried, and a zero-byte write
// becomes EIO so the loop cannot spin forever. Returns 0 or the errno value.
int WriteAll(int fd, const std::string &data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += std::size_t(n);
    }
    return 0;
}

// Appends what fd holds from its position on; 0 or the errno value.
int ReadRest(int fd, std::string *content)
{
    // Appends to content rather than replacing it, so whatever the caller's string already held
    // stays in front.
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        content->append(chunk, std::size_t(n));
    }
}

// umask can only be read by setting it, so it is set to 0 and put straight back.
mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

std::string FolderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    // Keeps the trailing slash, so "conf/app.ini" gives "conf/"; a bare name gives ".".
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

} // namespace

int ReadRegularFile(const std::string &path, std::string *content, FileStatus *status)
{
    // O_NONBLOCK keeps the open from waiting for a FIFO writer; the kind is then judged on the
    // opened descriptor.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    int err = 0;
    struct stat info;
    if (::fstat(fd, &info) != 0)
        err = errno;
    else if (S_ISDIR(info.st_mode))
        err = EISDIR;
    else if (!S_ISREG(info.st_mode))
        err = EINVAL;
    else
        err = ReadRest(fd, content);
    // status is left untouched on any failure.
    if (err == 0 && status) {
        // The file read, which the name may no longer name.
        status->kind = FileKind::Regular;
        status->identity = {info.st_dev, info.st_ino, info.st_size, info.st_mtim};
        status->owner = info.st_uid;
        status->group = info.st_gid;
        status->permissions = info.st_mode & 07777;
        status->changed = info.st_ctim.tv_sec;
    }
    ::close(fd);
    return err;
}

std::string ReadFileNoFollow(const std::string &path)
{
    std::string text;
    // O_NOFOLLOW makes the open fail when the last component is a symlink, which yields the empty
    // string; a read error keeps what was read so far.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return text;
    ReadRest(fd, &text);
    ::close(fd);
    return text;
}

int ReplaceKeepingOwner(const std::string &target, const std::string &data, const FileStatus *old)
{
    const std::size_t slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // The temporary sits in the target's own folder so the rename stays on one file system, for
    // example "conf/app.ini" gives "conf/.app.ini.XXXXXX".
    std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1))
                       + "." + base + ".XXXXXX";

    // mkostemp replaces the X's with a unique suffix and creates the file exclusively.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    if (old) {
        // The chown is only tried when owner or group differ from the writer's.
        if (old->owner != ::geteuid() || old->group != ::getegid()) {
            // Fails unless privileged; the file then belongs to the writer.
            [[maybe_unused]] const int ignored = ::fchown(fd, old->owner, old->group);
        }
        ::fchmod(fd, old->permissions);
    } else {
        ::fchmod(fd, 0666 & ~CurrentUmask());
    }
    int err = WriteAll(fd, data);
    // The data must be on disk before the rename, or after a crash the name could point at an
    // incomplete file.
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    // A failing close can report a write error that was deferred, so it counts too.
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0)
        err = errno;
    // On any failure the temporary is removed and the target keeps its old contents.
    if (err != 0) {
        ::unlink(temp.c_str());
        return err;
    }
    // Only a synced folder makes the new name itself last across a crash.
    SyncFolder(FolderOf(target));
    return 0;
}

// The caller picks the temporary's name. A leftover from an earlier run is removed first, and
// O_EXCL with O_NOFOLLOW makes the open fail rather than write through a link placed there.
bool ReplaceThroughTemporary(const std::string &path, const std::string &temporary,
                             const std::string &text)
{
    ::unlink(temporary.c_str());
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const bool ok = WriteAll(fd, text) == 0 && ::fdatasync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolder(FolderOf(path));
    return true;
}

bool AppendWholeLines(const std::string &path, std::string text)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    struct stat st {};
    bool created = false;
    // An empty file, or one fstat cannot describe, counts as newly made, so its folder entry is
    // synced afterwards.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        char last = '\n';
        // Read back through the same descriptor, hence read-write.
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
            text.insert(text.begin(), '\n');
    } else {
        created = true;
    }
    const bool ok = WriteAll(fd, text) == 0 && ::fdatasync(fd) == 0;
    ::close(fd);
    if (created)
        SyncFolder(FolderOf(path));
    return ok;
}

int CopyUnderFreeName(const std::string &source, const std::string &folder,
                      const std::function<std::string(int)> &nameFor, std::string *copy)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return errno == ENOENT ? kMissing : ErrorFromErrno(errno);
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return kMissing;
    }
    // folder is joined directly to the name, so it ends in '/' or is empty; the process id keeps
    // two running processes from sharing one temporary.
    const std::string temporary =
        folder + ".velotyp-reprint-" + std::to_string(::getpid()) + ".part";
    ::unlink(temporary.c_str());
    const int out =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (out < 0) {
        const int error = ErrorFromErrno(errno);
        ::close(in);
        return error;
    }
    int error = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = ErrorFromErrno(errno);
        // Reached at end of file, or after a read error has been recorded.
        if (n <= 0)
            break;
        if (const int failed = WriteAll(out, std::string(buffer, std::size_t(n)))) {
            error = ErrorFromErrno(failed);
            break;
        }
    }
    ::close(in);
    if (error == 0 && ::fsync(out) != 0)
        error = ErrorFromErrno(errno);
    ::close(out);
    // A hard link never replaces a file: a taken name moves on to the next.
    for (int n = 0; error == 0 && n < 10000; ++n) {
        const std::string target = folder + nameFor(n);
        if (::link(temporary.c_str(), target.c_str()) == 0) {
            *copy = target;
            break;
        }
        if (errno != EEXIST)
            error = ErrorFromErrno(errno);
    }
    ::unlink(temporary.c_str());
    // *copy still empty after the loop means all 10000 names were taken.
    if (error == 0 && copy->empty())
        error = ErrorFromErrno(EEXIST);
    // An empty folder means the current folder.
    if (error == 0)
        SyncFolder(folder.empty() ? std::string(".") : folder);
    return error;
}
