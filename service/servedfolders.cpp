#include "service/servedfolders.h"

#include "platform/files.h"
#include "platform/folderlock.h"
#include "platform/names.h"

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

ServedFolders::~ServedFolders()
{
    for (const auto &[folder, fd] : held_)
        if (fd >= 0)
            ReleaseFolderLock(fd);
}

bool ServedFolders::MayPoll(const std::string &folder)
{
    if (held_.count(folder) != 0)
        return true;
    // The lock is the file's, so another spelling of a folder held already is
    // held too (a second lock on it would be refused by this very instance).
    const std::string lockFile = folder + kClaimFolder + "/" + kFolderLockName;
    FileIdentity file;
    if (IdentityOf(lockFile, &file)
        && heldFiles_.count({static_cast<unsigned long long>(file.device),
                             static_cast<unsigned long long>(file.inode)})
               != 0) {
        held_[folder] = -1;
        return true;
    }
    const FolderLock lock = LockClaimFolder(folder + kClaimFolder);
    if (lock.fd >= 0) {
        held_[folder] = lock.fd;
        if (IdentityOf(lockFile, &file))
            heldFiles_[{static_cast<unsigned long long>(file.device),
                        static_cast<unsigned long long>(file.inode)}] = folder;
        others_.erase(folder);
        return true;
    }
    if (!lock.elsewhere)
        return true;
    const auto [at, added] = others_.insert_or_assign(folder, lock.holder);
    // Said once in the log; the status line says it at every tick.
    if (added)
        std::fprintf(stderr, "velotyp: %s\n", WhyNot(folder).toLocal8Bit().constData());
    (void)at;
    return false;
}

QString ServedFolders::WhyNot(const std::string &folder) const
{
    const auto other = others_.find(folder);
    if (other == others_.end())
        return {};
    return u"priečinok "_s + ShownName(folder) + u" obsluhuje iný proces"_s
           + (other->second > 0 ? u" (PID "_s + QString::number(other->second) + u')'
                                : u" iného používateľa"_s);
}
