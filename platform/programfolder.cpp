/*
 * Finds the running executable's folder, through Qt when an application object exists and
 * otherwise through /proc/self/exe, which ProgramPath reads as raw bytes.
 */
#include "platform/programfolder.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <unistd.h>

QString ProgramFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
        .absolutePath();
}

std::string ProgramPath()
{
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, std::size_t(n)) : std::string();
}
