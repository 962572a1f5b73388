/*
 * Child processes hold a file open while a test runs, synchronised by two pipes. On "ready" the
 * child reports whether it opened the file (and, for Producer, wrote it); it then blocks reading
 * "release" until the parent closes that pipe's write end. ReleaseChild closes that end and reaps
 * the child. NoLeaseCapability clears CAP_LEASE from the effective set while it lives.
 */
#include "writer.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Lets a child that holds a file open go, and waits for it to end.
void ReleaseChild(int &release, pid_t &pid)
{
    // Closing the last write end gives the child EOF and ends its wait.
    if (release >= 0) {
        close(release);
        release = -1;
    }
    if (pid > 0) {
        int status;
        waitpid(pid, &status, 0);
        pid = -1;
    }
}

} // namespace

Writer::Writer(const std::string &path)
{
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0)
        throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        close(release[1]);
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
        const char state = fd >= 0 ? '1' : '0';
        if (write(ready[1], &state, 1) != 1)
            _exit(1);
        char c;
        // Blocks until EOF; the file stays open until _exit closes it.
        while (read(release[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char state = '0';
    // ready[1] is already closed here, so when fork failed or the child died, read returns 0
    // instead of hanging.
    const bool told = read(ready[0], &state, 1) == 1;
    close(ready[0]);
    if (pid_ < 0 || !told || state != '1') {
        // The destructor does not run when the constructor throws, so the child is released here.
        Release();
        throw std::runtime_error("the writer could not open " + path);
    }
}

Writer::~Writer() { Release(); }

void Writer::Release() { ReleaseChild(release_, pid_); }

namespace {

constexpr uid_t kNobody = 65534;

bool SetLeaseCapability(bool on)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    if (on)
        data[0].effective |= 1u << CAP_LEASE;
    else
        data[0].effective &= ~(1u << CAP_LEASE);
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

Producer::Producer(const std::string &path, const std::string &bytes, bool otherUser)
{
    int ready[2];
    int release[2];
    // Unlike Writer, failure is not thrown: ok_ stays false and Ok() reports it.
    if (pipe(ready) != 0 || pipe(release) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        close(release[1]);
        // The file is made before the user changes: the run's own temporary
        // folder need not be open to that user.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        // The file is given to nobody while still root, since after setuid the process could not
        // change its owner.
        if (otherUser
            && (fd < 0 || fchown(fd, kNobody, kNobody) != 0 || setgid(kNobody) != 0
                || setuid(kNobody) != 0))
            _exit(1);
        const bool wrote =
            fd >= 0 && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        const char state = wrote ? '1' : '0';
        if (write(ready[1], &state, 1) != 1)
            _exit(1);
        char c;
        while (read(release[0], &c, 1) > 0) {
        }
        close(fd);
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char state = '0';
    // True only when the child wrote every byte and said so.
    ok_ = pid_ > 0 && read(ready[0], &state, 1) == 1 && state == '1';
    close(ready[0]);
}

void Producer::Release() { ReleaseChild(release_, pid_); }

// dropped_ is true only if root really cleared the bit, so the destructor raises again only what
// was cleared; raising works because the permitted set is untouched.
NoLeaseCapability::NoLeaseCapability() : dropped_(geteuid() == 0 && SetLeaseCapability(false)) {}

NoLeaseCapability::~NoLeaseCapability()
{
    if (dropped_)
        SetLeaseCapability(true);
}
