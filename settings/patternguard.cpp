#include "settings/patternguard.h"

#include "platform/names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <array>
#include <cstdlib>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

// The folder as the kernel will see it: relative to the current folder, with
// links resolved while it exists (a link to /etc is /etc).
QString Resolved(const QString &folder, const QString &currentFolder)
{
    const QString absolute = QDir::cleanPath(QDir(currentFolder).absoluteFilePath(folder));
    const QString canonical = QFileInfo(absolute).canonicalFilePath();
    return canonical.isEmpty() ? absolute : canonical;
}

bool IsOrUnder(const QString &folder, QStringView top)
{
    return folder == top
           || (folder.startsWith(top) && folder.size() > top.size()
               && folder.at(top.size()) == u'/');
}

// Folders of the system, with everything below them. The root folder and
// /run count only themselves: removable media and the users' runtime folders
// live below /run, and everything lives below /.
bool IsSystemFolder(const QString &folder)
{
    if (folder == u"/"_s || folder == u"/run"_s)
        return true;
    static constexpr std::array<std::u16string_view, 9> kTrees = {
        u"/etc", u"/usr", u"/bin", u"/sbin", u"/boot", u"/dev", u"/proc", u"/sys", u"/var/lib"};
    for (std::u16string_view top : kTrees)
        if (IsOrUnder(folder, QStringView(top)))
            return true;
    // /lib, /lib32, /lib64, /libx32, /libexec.
    return folder.startsWith(u"/lib"_s);
}

// The hidden folder where claimed files are kept, or a folder below it: its
// files were printed already, and claiming them again would nest them deeper.
bool IsInClaimFolder(const QString &folder)
{
    const QString claim = QString::fromLatin1(kClaimFolder);
    const QList<QStringView> parts = QStringView(folder).split(u'/');
    for (QStringView part : parts)
        if (part == claim)
            return true;
    return false;
}

// "*", "*.*", "**" and the like take every name (as on Windows, "*.*" also
// takes names without a dot).
bool TakesEveryName(const std::string &mask)
{
    bool star = false;
    for (char c : mask) {
        if (c == '*')
            star = true;
        else if (c != '.')
            return false;
    }
    return star;
}

} // namespace

std::string PatternRefusal(const std::string &pattern, const std::string &currentFolder,
                           const std::string &home)
{
    const std::size_t slash = pattern.rfind('/');
    const std::string folderPart = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
    const std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    const QString current = ShownName(currentFolder);
    const QString folder = Resolved(folderPart.empty() ? u"."_s : ShownName(folderPart), current);
    if (IsSystemFolder(folder) || IsInClaimFolder(folder))
        return NameBytes(folder) + " je systémový priečinok";
    if (!home.empty() && TakesEveryName(mask) && folder == Resolved(ShownName(home), current))
        return "maska berie všetky súbory domovského priečinka";
    return {};
}

std::string PatternRefusal(const std::string &pattern)
{
    const char *home = std::getenv("HOME");
    return PatternRefusal(pattern, QDir::currentPath().toStdString(), home ? home : "");
}
