#pragma once

// What the file system says of a path without opening it: its kind, identity,
// owner and mode (stat and lstat), whether the user may read or write it, and
// the names in a folder.

#include "platform/files.h"

#include <functional>
#include <string>
#include <string_view>

enum class FileKind : unsigned char { Regular, Folder, Link, Other };

struct FileStatus {
    FileKind kind = FileKind::Other;
    FileIdentity identity;
    unsigned owner = 0;       // user id
    unsigned group = 0;       // group id
    unsigned permissions = 0; // the mode's permission bits
    long long changed = 0;    // status change time, seconds since the epoch
};

// The status of what path names, links followed; 0 or the errno value.
int StatusOf(const std::string &path, FileStatus *status);
// The same for the name itself: a link reports as a link.
int LinkStatusOf(const std::string &path, FileStatus *status);
// Shorthands: a regular file (links followed), a folder (links followed).
bool IsRegularFile(const std::string &path);
bool IsFolder(const std::string &path);
// The same file or folder under two names (a link, another spelling).
bool SameFile(const std::string &a, const std::string &b);

// Opens the file for reading and closes it at once (without blocking on a
// FIFO): 0, or the errno value the open gave.
int TryOpenForReading(const std::string &path);

enum class Access : unsigned char { Read, WriteAndEnter };
// 0 when the user may, else the errno value saying why not.
int AccessDenied(const std::string &path, Access access);

// Where a link leads, every link on the way resolved; path itself when it is
// no link or cannot be resolved.
std::string LinkTarget(const std::string &path);

// An entry of a folder as its listing reports it; Unknown where the file
// system does not say (the caller asks StatusOf).
enum class EntryKind : unsigned char { Regular, Link, Unknown, Other };
// Calls each for every name in folder (the current folder when empty), "."
// and ".." left out. False when the folder cannot be read.
bool ListFolder(const std::string &folder,
                const std::function<void(std::string_view name, EntryKind kind)> &each);
