#pragma once

// One running instance per user: a lock file named "WinVelotyp" in the user's
// runtime folder, held until the process ends. A lock left by a crashed
// holder is taken over. A second start leaves a request beside the lock that
// the running instance answers by showing its window.

#include <QFileSystemWatcher>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

enum class InstanceLock { Acquired, HeldElsewhere, Unavailable };

// The lock file's path: the runtime folder, or a per-user name in the
// temporary folder where there is none.
QString SingleInstancePath();

// Tries to take the lock at once. Acquired: *lock holds it. HeldElsewhere:
// another instance runs. Unavailable: the folder cannot hold a lock; the
// program runs without the guard, as it would if the system refused a mutex.
InstanceLock AcquireSingleInstance(std::unique_ptr<QLockFile> *lock);

// Asks the instance holding the lock at lockPath to show its window; false
// when the request could not be left.
bool RequestShow(const QString &lockPath);

// Held by the running instance: emits showRequested once per request a later
// start leaves. A request left before it was made is dropped: the window
// shows at start anyway.
class ShowRequests : public QObject {
    Q_OBJECT
public:
    explicit ShowRequests(const QString &lockPath, QObject *parent = nullptr);

Q_SIGNALS:
    void showRequested();

private:
    void Check();

    QString requestPath_;
    QFileSystemWatcher watcher_;
};
