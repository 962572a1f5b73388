/*
 * Forks a child that cannot write into a folder or cannot get past permission bits even as root,
 * runs a test body there, and collects its strings through a pipe. RunInChild drives this: the
 * restrict step returns the errno a refused write should give, or 0 when it failed, and the parent
 * parses what the child sent into a ChildReport. Undeletable works in the calling process itself.
 * It tries the immutable attribute first, and otherwise uses a private mount namespace with a
 * read-only bind mount. Undo reverses whichever of these took effect.
 */
#include "restricted.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The user nobody of Debian.
constexpr int kNobody = 65534;

// Binds folder onto itself read-only in this process's mount namespace, which
// the caller has made private.
bool BindReadOnly(const std::string &folder)
{
    // Binding the folder onto itself gives it a mount of its own; a bind mount cannot be made
    // read-only in the same call, so the remount below sets the flag.
    if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return false;
    if (::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0)
        return true;
    ::umount(folder.c_str());
    return false;
}

// Marks every mount private, recursively, in the new namespace so that later bind mounts do not
// propagate back into the parent's shared mounts.
bool PrivateMounts()
{
    return ::unshare(CLONE_NEWNS) == 0
           && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Clears only the effective bits; the permitted set is left as it is. data[0] holds capabilities 0
// to 31, which covers all three of these.
bool DropPermissionOverrides()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        data[0].effective &= ~(1u << cap);
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Loops because write may take fewer bytes than asked; on an error or a zero return the rest is
// not sent.
void WriteAll(int fd, const std::string &out)
{
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
}

// Runs restrict, then body, in a child process. restrict returns the errno a
// refused write gives after it, or 0 when it could not restrict the child;
// the child sends that first and body's facts after it, each ended by a NUL.
ChildReport RunInChild(const std::function<int()> &restrict,
                       const std::function<std::vector<std::string>()> &body)
{
    ChildReport report;
    int fds[2];
    if (::pipe(fds) != 0) {
        report.why = "no pipe";
        return report;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const int expected = restrict();
        std::string out = std::to_string(expected);
        out.push_back('\0');
        // Body runs only after a successful restriction; a leading "0" alone tells the parent to
        // report why instead.
        if (expected != 0) {
            for (const std::string &fact : body()) {
                out += fact;
                out.push_back('\0');
            }
        }
        // _exit keeps exit handlers inherited from the parent from running in the child.
        WriteAll(fds[1], out);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string in;
    char chunk[4096];
    // Reads until EOF, which comes once the child exits, since the parent has closed its own write
    // end.
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;)
        in.append(chunk, std::size_t(n));
    ::close(fds[0]);
    if (child > 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    if (child < 0 || in.empty()) {
        report.why = "the child process did not report";
        return report;
    }
    std::vector<std::string> parts;
    // Splits on NUL: "13\0a\0b\0" gives "13", "a", "b", so the errno is 13 and the facts are a and
    // b.
    for (std::size_t at = 0; at < in.size();) {
        const std::size_t end = in.find('\0', at);
        parts.push_back(in.substr(at, end - at));
        at = end + 1;
    }
    report.expectedErrno = std::stoi(parts[0]);
    if (report.expectedErrno == 0) {
        report.why = "the child process could not be restricted here";
        return report;
    }
    report.ran = true;
    report.facts.assign(parts.begin() + 1, parts.end());
    return report;
}

} // namespace

// Mount changes stay in the child's namespace, but the chmod for a normal user changes the folder
// itself and outlasts the child.
ChildReport RunWithoutWriteAccess(const std::string &folder,
                                  const std::function<std::vector<std::string>()> &body)
{
    return RunInChild(
        [&folder] {
            if (::geteuid() != 0)
                return ::chmod(folder.c_str(), 0555) == 0 ? EACCES : 0;
            if (PrivateMounts() && BindReadOnly(folder))
                return EROFS;
            if (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0)
                return EACCES;
            return 0;
        },
        body);
}

// A non-root child is already bound by the permission bits, so it needs no change.
ChildReport RunBoundByPermissions(const std::function<std::vector<std::string>()> &body)
{
    return RunInChild(
        [] {
            if (::geteuid() != 0)
                return EACCES;
            return DropPermissionOverrides() ? EACCES : 0;
        },
        body);
}

// Both methods act on this process. When neither succeeds, how_ stays None and Works() is false.
Undeletable::Undeletable(const std::string &file, const std::string &folder)
    : file_(file), folder_(folder)
{
    if (SetImmutable(true))
        how_ = Immutable;
    else if (PrivateMounts() && BindReadOnly(folder))
        how_ = ReadOnlyMount;
}

// Resetting how_ makes a second call, such as the destructor's after an explicit Undo, do nothing;
// the private namespace itself remains.
void Undeletable::Undo()
{
    if (how_ == Immutable)
        SetImmutable(false);
    else if (how_ == ReadOnlyMount)
        ::umount(folder_.c_str());
    how_ = None;
}

// Reads the flags and changes only FS_IMMUTABLE_FL, so the file's other attributes are kept; any
// failed step returns false.
bool Undeletable::SetImmutable(bool on)
{
    const int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}
