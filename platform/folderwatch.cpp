/*
 * Watches a set of folders through one inotify descriptor and records which names were touched and
 * which files are still being written, for a periodic tick to collect. SetFolders brings the
 * watches in line with the requested list. Events are drained by ReadEvents, run by a
 * QSocketNotifier when a Qt application exists or called directly otherwise. TakeTouched and
 * TakeOverflow hand over and reset what has built up. Several spellings of one folder share one
 * watch descriptor, because inotify gives the same descriptor again for a directory it already
 * watches.
 */
#include "platform/folderwatch.h"

#include <QCoreApplication>

#include <algorithm>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// IN_ONLYDIR makes the watch fail when the path is not a directory.
constexpr uint32_t kEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_DELETE
                             | IN_MOVED_FROM | IN_ATTRIB | IN_ONLYDIR;
// Deletions and moves out are left out, since they leave no file behind to look at.
constexpr uint32_t kTouches = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_ATTRIB;

// File systems whose files other machines write: inotify reports only what
// this machine does there.
bool OnNetworkFileSystem(const std::string &folder)
{
    struct statfs fs {};
    // A folder statfs cannot examine is treated like a network one and stays out of seen_.
    if (statfs(folder.empty() ? "." : folder.c_str(), &fs) != 0)
        return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x65735546UL: // FUSE (sshfs and others)
    case V9FS_MAGIC:
    case CODA_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

} // namespace

FolderWatch::FolderWatch(std::function<void()> onChange) : onChange_(std::move(onChange))
{
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The notifier needs an event loop; without one the tick reads the events.
    if (fd_ >= 0 && QCoreApplication::instance()) {
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        // With notifier_ as the context object, the connection ends when the notifier is
        // destroyed.
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
            if (ReadEvents() && onChange_)
                onChange_();
        });
    }
}

FolderWatch::~FolderWatch()
{
    // The notifier goes first so it is never left watching a closed descriptor.
    notifier_.reset();
    if (fd_ >= 0)
        close(fd_);
}

void FolderWatch::SetFolders(const std::vector<std::string> &folders)
{
    if (fd_ < 0)
        return;
    for (auto it = watches_.begin(); it != watches_.end();) {
        if (std::find(folders.begin(), folders.end(), it->first) != folders.end()) {
            ++it;
            continue;
        }
        auto &spellings = folders_[it->second];
        spellings.erase(std::remove(spellings.begin(), spellings.end(), it->first),
                        spellings.end());
        // The watch is removed only with its last spelling, since the others still depend on the
        // shared descriptor.
        if (spellings.empty()) {
            inotify_rm_watch(fd_, it->second);
            folders_.erase(it->second);
        }
        seen_.erase(it->first);
        it = watches_.erase(it);
    }
    for (const std::string &folder : folders) {
        if (watches_.count(folder))
            continue;
        const int wd = inotify_add_watch(fd_, folder.empty() ? "." : folder.c_str(), kEvents);
        // A folder that cannot be watched is not recorded, so the next SetFolders call tries it
        // again.
        if (wd < 0)
            continue;
        watches_[folder] = wd;
        folders_[wd].push_back(folder);
        if (!OnNetworkFileSystem(folder))
            seen_.insert(folder);
    }
}

bool FolderWatch::ReadEvents()
{
    if (fd_ < 0)
        return false;
    alignas(inotify_event) char buffer[8192];
    bool changed = false;
    for (;;) {
        const ssize_t got = read(fd_, buffer, sizeof buffer);
        // The descriptor is non-blocking, so once the queue is empty read fails with EAGAIN and
        // the loop ends.
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // Each record is the fixed header followed by len bytes of padded name.
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: what is known of writers no longer holds.
                writing_.clear();
                overflow_ = true;
                changed = true;
                continue;
            }
            const auto folder = folders_.find(event->wd);
            // Events with no name concern the watched folder itself.
            if (folder == folders_.end() || event->len == 0)
                continue;
            changed = true;
            for (const std::string &spelling : folder->second) {
                // The spelling is joined directly to the name, for example "in/" plus "job.ps"
                // gives "in/job.ps".
                const std::string path = spelling + event->name;
                if (event->mask & kTouches)
                    touched_.insert(path);
                if (event->mask & IN_MODIFY)
                    writing_.insert(path);
                else if (event->mask & (IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM))
                    writing_.erase(path);
            }
        }
    }
    return changed;
}

std::vector<std::string> FolderWatch::TakeTouched()
{
    std::vector<std::string> touched(touched_.begin(), touched_.end());
    // Clearing the set means each path is handed over once per take.
    touched_.clear();
    return touched;
}

bool FolderWatch::TakeOverflow()
{
    const bool lost = overflow_;
    overflow_ = false;
    return lost;
}
