#pragma once

// The path list of the settings dialog: its entries, a pattern taken apart
// for the open-file dialog, and the checks a chosen path must pass.

#include <QString>

#include <string>

struct SettingEntry;

// Path entry index (0 ... 4) of the settings table.
SettingEntry &PathEntry(int index);

// Length of the folder part of a path: up to and including its last separator.
std::size_t FolderLength(const std::string &path);

// The folder and file name the open-file dialog starts from for a pattern;
// the name is "*.*" when the pattern has none.
void SplitForBrowsing(const std::string &pattern, std::string *folder, std::string *name);

// Why chosen (its bytes in path) cannot be a pattern: too long for an INI
// value, or a folder that holds no printouts (a system folder, every file of
// the home folder), which would be printed and then deleted. Empty when it
// can.
QString PathRefusal(const QString &chosen, const QByteArray &path);
