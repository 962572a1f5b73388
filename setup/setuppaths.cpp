/*
 * Takes path patterns apart for the open-file dialog and checks a chosen path before it becomes a
 * pattern. Folder separators are '/' alone, or on Windows also '\\' and ':', so a drive prefix
 * counts as a folder.
 */
#include "setup/setuppaths.h"

#include "settings/patternguard.h"
#include "settings/settings.h"

#include <QByteArray>

using namespace Qt::StringLiterals;

namespace {

bool IsFolderSeparator(char c)
{
#ifdef Q_OS_WIN
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

} // namespace

SettingEntry &PathEntry(int index) { return Setting(SettingId(Key::Path1 + index)); }

std::size_t FolderLength(const std::string &path)
{
    // Scans from the end: "/a/b.prn" gives 3, and a name with no separator gives 0.
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsFolderSeparator(path[i - 1]))
            return i;
    }
    return 0;
}

void SplitForBrowsing(const std::string &pattern, std::string *folder, std::string *name)
{
    std::string trimmed = pattern;
    // Only the folder loses a trailing separator. "/a/b/" gives folder "/a/", and the name, cut
    // from the untrimmed pattern, is empty and becomes "*.*".
    if (!trimmed.empty() && IsFolderSeparator(trimmed.back()))
        trimmed.pop_back();
    *folder = trimmed.substr(0, FolderLength(trimmed));
    *name = pattern.substr(FolderLength(pattern));
    if (name->empty())
        *name = "*.*";
}

QString PathRefusal(const QString &chosen, const QByteArray &path)
{
    // The byte length is checked first, so an over-long path is reported as too long before any
    // pattern check.
    if (std::size_t(path.size()) > kValueRoom)
        return u"Cesta „%1“ je príliš dlhá: zmestí sa najviac %2 bajtov, má %3."_s.arg(chosen)
            .arg(kValueRoom)
            .arg(path.size());
    const std::string refusal = PatternRefusal(path.toStdString());
    if (!refusal.empty())
        return u"Cesta „%1“ sa nepoužije: %2."_s.arg(chosen, QString::fromStdString(refusal));
    return {};
}
