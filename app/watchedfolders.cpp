/*
 * Turns the path patterns of the settings table into absolute folder entries for display, in
 * settings order. Empty and repeated patterns are dropped, and each folder is checked on disk;
 * WatchedFolderLine formats one entry.
 */
#include "app/watchedfolders.h"

#include "service/folderscan.h"
#include "settings/settings.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

std::vector<WatchedFolder> WatchedFolders()
{
    std::vector<WatchedFolder> watched;
    for (int i = 0; i < kPathCount; ++i) {
        const std::string pattern = Setting(SettingId(Key::Path1 + i)).text;
        if (pattern.empty())
            continue;
        const PathPattern parts = AbsolutePattern(pattern);
        WatchedFolder folder;
        folder.pattern = QFile::decodeName(QByteArray::fromStdString(parts.folder + parts.mask));
        folder.folder = QFile::decodeName(QByteArray::fromStdString(parts.folder));
        // The folder part keeps its trailing separator, so one character is cut unless the folder
        // is a single character, which leaves a root "/" whole.
        if (folder.folder.size() > 1)
            folder.folder.chop(1);
        // Duplicates are compared on the absolute pattern, so two spellings that resolve to the
        // same folder and mask keep only the first.
        if (std::any_of(watched.begin(), watched.end(),
                        [&](const WatchedFolder &w) { return w.pattern == folder.pattern; }))
            continue;
        folder.missing = !QFileInfo(folder.folder).isDir();
        watched.push_back(folder);
    }
    return watched;
}

QString WatchedFolderLine(const WatchedFolder &folder)
{
    return folder.missing ? folder.pattern + u" (priečinok chýba)"_s : folder.pattern;
}
