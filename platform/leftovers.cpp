#include "platform/leftovers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A process that is gone. One that runs under another user's id answers
// EPERM and counts as running.
bool Dead(qint64 pid)
{
    return pid > 0 && pid != ::getpid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

bool OwnedByMe(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && st.st_uid == ::getuid();
}

int RemoveDeadOnes(const QString &folder, const QRegularExpression &name, bool folders)
{
    if (folder.isEmpty())
        return 0;
    const QDir dir(folder);
    const QDir::Filters filter =
        (folders ? QDir::Dirs : QDir::Files) | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System;
    int removed = 0;
    for (const QString &entry : dir.entryList(filter)) {
        const QRegularExpressionMatch match = name.match(entry);
        if (!match.hasMatch() || !Dead(match.captured(1).toLongLong()))
            continue;
        const QString path = dir.filePath(entry);
        if (!OwnedByMe(path))
            continue;
        const bool gone = folders ? QDir(path).removeRecursively() : QFile::remove(path);
        removed += gone ? 1 : 0;
    }
    return removed;
}

} // namespace

QString SpoolFolderTemplate()
{
    return QDir::tempPath() + u"/velotyp-job-%1-XXXXXX"_s.arg(::getpid());
}

int RemoveLeftovers(const QString &tempFolder, const QString &pdfFolder)
{
    static const QRegularExpression spool(u"^velotyp-job-(\\d+)-[A-Za-z0-9]{6}$"_s);
    static const QRegularExpression part(u"^\\.velotyp-(\\d+)-\\d+\\.part$"_s);
    return RemoveDeadOnes(tempFolder, spool, true) + RemoveDeadOnes(pdfFolder, part, false);
}
