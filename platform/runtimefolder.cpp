/*
 * Sets XDG_RUNTIME_DIR to the temporary folder's runtime-<user> when the variable is empty, but
 * only once that path is a real directory owned by the effective user with mode 0700.
 */
#include "platform/runtimefolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

void ChooseRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const uid_t uid = geteuid();
    const passwd *user = getpwuid(uid);
    // Without a password entry the numeric id names the folder, e.g. uid 1234 gives runtime-1234.
    const QString name = user ? QString::fromLocal8Bit(user->pw_name) : QString::number(uid);
    const QByteArray folder = QFile::encodeName(QDir::tempPath() + u"/runtime-"_s + name);
    if (mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return;
    struct stat st;
    // lstat does not follow a symbolic link, so a link planted under that name fails S_ISDIR.
    if (lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
        return;
    // An existing folder at 0755, say, is narrowed to 0700.
    if ((st.st_mode & 07777) != 0700 && chmod(folder.constData(), 0700) != 0)
        return;
    qputenv("XDG_RUNTIME_DIR", folder);
}
