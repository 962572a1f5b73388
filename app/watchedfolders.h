#pragma once

// The folders the program watches, as the window and the tray show them:
// absolute, each once however it is written, and whether it exists.

#include <QString>

#include <vector>

struct WatchedFolder {
    QString pattern; // absolute: folder and mask
    QString folder;  // absolute, without the trailing '/'
    bool missing = false;
};

// The path patterns of the settings table in their order, without empty
// ones and without a second spelling of one already listed.
std::vector<WatchedFolder> WatchedFolders();

// One line for a folder: its pattern, marked when the folder is missing.
QString WatchedFolderLine(const WatchedFolder &folder);
