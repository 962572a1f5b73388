#pragma once

// Files that come into being only under a name nobody holds, for a writer
// that must never replace a file: the built-in printer's PDF files. Each call
// returns 0 or the errno value.

#include <QString>

#include <string>

// Creates path (mode 0666 less the umask), never over an existing name:
// *fd is the open descriptor, close-on-exec.
int CreateNewFile(const std::string &path, int *fd);
// Gives the file at from the further name to, only where to is free.
int LinkNewName(const std::string &from, const std::string &to);
// Renames from over to, replacing what to names.
int RenameOver(const std::string &from, const std::string &to);
// Removes the name path.
int RemoveName(const std::string &path);
// Waits until what was written through fd is on disk.
int SyncToDisk(int fd);

// What an errno value from these says.
bool NameTaken(int err);   // the name exists
bool NoHardLinks(int err); // the file system links no second name
QString ErrorText(int err);

// The process's id, for names no other process makes.
unsigned ProcessId();
