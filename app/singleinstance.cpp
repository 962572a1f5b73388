#include "app/singleinstance.h"

#include "platform/process.h"

#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

InstanceLock AcquireSingleInstance(std::unique_ptr<QLockFile> *lock)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QString name = u"WinVelotyp"_s;
    if (folder.isEmpty()) {
        // No usable runtime folder: a per-user name in the temporary folder.
        folder = QDir::tempPath();
        name += u'-' + QString::number(RealUserId());
    }
    auto file = std::make_unique<QLockFile>(folder + u'/' + name);
    // Never stale by age: only a holder that no longer runs loses the lock.
    file->setStaleLockTime(0);
    if (file->tryLock(0)) {
        *lock = std::move(file);
        return InstanceLock::Acquired;
    }
    return file->error() == QLockFile::LockFailedError ? InstanceLock::HeldElsewhere
                                                       : InstanceLock::Unavailable;
}
