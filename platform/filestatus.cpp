/*
 * Turns stat and lstat results into FileStatus records through one shared routine, Describe, and
 * builds the kind and same-file questions on StatusOf. Alongside these are probes that change
 * nothing: an open-and-close test, an access check, link resolution, and a folder listing that
 * hands each name and its reported kind to a callback.
 */
#include "platform/filestatus.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileKind KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    // Only reachable through lstat, since stat follows the link; so only LinkStatusOf reports
    // Link.
    if (S_ISLNK(mode))
        return FileKind::Link;
    return FileKind::Other;
}

void Describe(const struct stat &st, FileStatus *status)
{
    status->kind = KindOf(st.st_mode);
    status->identity.device = st.st_dev;
    status->identity.inode = st.st_ino;
    status->identity.size = st.st_size;
    status->identity.modified = st.st_mtim;
    status->owner = st.st_uid;
    status->group = st.st_gid;
    // Masking with 07777 keeps the setuid, setgid and sticky bits along with rwx.
    status->permissions = st.st_mode & 07777;
    status->changed = st.st_ctim.tv_sec;
}

} // namespace

int StatusOf(const std::string &path, FileStatus *status)
{
    struct stat st;
    // On failure status is left as it was.
    if (::stat(path.c_str(), &st) != 0)
        return errno;
    Describe(st, status);
    return 0;
}

int LinkStatusOf(const std::string &path, FileStatus *status)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return errno;
    Describe(st, status);
    return 0;
}

bool IsRegularFile(const std::string &path)
{
    FileStatus status;
    return StatusOf(path, &status) == 0 && status.kind == FileKind::Regular;
}

bool IsFolder(const std::string &path)
{
    FileStatus status;
    return StatusOf(path, &status) == 0 && status.kind == FileKind::Folder;
}

bool SameFile(const std::string &a, const std::string &b)
{
    FileStatus x;
    FileStatus y;
    // If either name cannot be examined the answer is false, so a missing file never matches
    // anything.
    return StatusOf(a, &x) == 0 && StatusOf(b, &y) == 0 && x.identity.device == y.identity.device
           && x.identity.inode == y.identity.inode;
}

int TryOpenForReading(const std::string &path)
{
    // O_NOCTTY keeps a terminal device from becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

int AccessDenied(const std::string &path, Access access)
{
    // access checks against the real user and group ids, not the effective ones.
    const int mode = access == Access::Read ? R_OK : W_OK | X_OK;
    return ::access(path.c_str(), mode) == 0 ? 0 : errno;
}

std::string LinkTarget(const std::string &path)
{
    FileStatus status;
    if (LinkStatusOf(path, &status) != 0 || status.kind != FileKind::Link)
        return path;
    // realpath resolves every link and dot component and returns an absolute path in memory that
    // has to be freed.
    char *real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string resolved(real);
    std::free(real);
    return resolved;
}

bool ListFolder(const std::string &folder,
                const std::function<void(std::string_view name, EntryKind kind)> &each)
{
    DIR *dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    // readdir returns null both at the end and on error; either way the listing counts as read.
    while (const dirent *entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        EntryKind kind = EntryKind::Other;
        // Folders, DT_DIR, fall to Other.
        if (entry->d_type == DT_REG)
            kind = EntryKind::Regular;
        else if (entry->d_type == DT_LNK)
            kind = EntryKind::Link;
        else if (entry->d_type == DT_UNKNOWN)
            kind = EntryKind::Unknown;
        each(name, kind);
    }
    ::closedir(dir);
    return true;
}
