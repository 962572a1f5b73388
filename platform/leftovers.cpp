#include "platform/leftovers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <string_view>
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

// Removes the entries of folder that begin with prefix and whose whole name
// matches name, with the process id as its first capture, where that process
// is gone. The folder is read directly and other entries are passed over by
// their name alone: a job starts quickly even beside thousands of files.
int RemoveDeadOnes(const QString &folder, std::string_view prefix, const QRegularExpression &name,
                   bool folders)
{
    if (folder.isEmpty())
        return 0;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return 0;
    QStringList candidates;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::string_view(entry->d_name).starts_with(prefix))
            candidates.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    const QDir base(folder);
    int removed = 0;
    for (const QString &entry : std::as_const(candidates)) {
        const QRegularExpressionMatch match = name.match(entry);
        if (!match.hasMatch() || !Dead(match.captured(1).toLongLong()))
            continue;
        const QString path = base.filePath(entry);
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || st.st_uid != ::getuid()
            || S_ISDIR(st.st_mode) != folders)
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
    return RemoveDeadOnes(tempFolder, "velotyp-job-", spool, true)
           + RemoveDeadOnes(pdfFolder, ".velotyp-", part, false);
}
