#include "app/singleinstance.h"

#include "platform/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

QString RequestPathFor(const QString &lockPath) { return lockPath + u".show"_s; }

} // namespace

QString SingleInstancePath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QString name = u"WinVelotyp"_s;
    if (folder.isEmpty()) {
        // No usable runtime folder: a per-user name in the temporary folder.
        folder = QDir::tempPath();
        name += u'-' + QString::number(RealUserId());
    }
    return folder + u'/' + name;
}

InstanceLock AcquireSingleInstance(std::unique_ptr<QLockFile> *lock)
{
    auto file = std::make_unique<QLockFile>(SingleInstancePath());
    // Never stale by age: only a holder that no longer runs loses the lock.
    file->setStaleLockTime(0);
    if (file->tryLock(0)) {
        *lock = std::move(file);
        return InstanceLock::Acquired;
    }
    return file->error() == QLockFile::LockFailedError ? InstanceLock::HeldElsewhere
                                                       : InstanceLock::Unavailable;
}

bool RequestShow(const QString &lockPath)
{
    // Only the owner can write in the runtime folder, so no one else can
    // raise the window this way.
    QFile request(RequestPathFor(lockPath));
    return request.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

ShowRequests::ShowRequests(const QString &lockPath, QObject *parent)
    : QObject(parent), requestPath_(RequestPathFor(lockPath))
{
    QFile::remove(requestPath_);
    watcher_.addPath(QFileInfo(requestPath_).absolutePath());
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { Check(); });
}

void ShowRequests::Check()
{
    if (QFile::exists(requestPath_) && QFile::remove(requestPath_))
        Q_EMIT showRequested();
}
