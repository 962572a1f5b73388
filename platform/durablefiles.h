#pragma once

// Whole-file reads and writes that survive a crash: a file is replaced by
// writing a new one beside it and renaming it over the old one once it is on
// disk, and lines are appended only whole. Used for the INI file, the history
// log and copies made for a reprint.

#include "platform/filestatus.h"

#include <functional>
#include <string>

// Reads a whole regular file; a FIFO or device is refused (EINVAL, a folder
// EISDIR) rather than opened for a read that could block. Returns 0 or the
// errno value; status, when given, describes the file read.
int ReadRegularFile(const std::string &path, std::string *content, FileStatus *status = nullptr);

// Everything the file holds, never through a link; empty when it cannot be
// read.
std::string ReadFileNoFollow(const std::string &path);

// Writes data to a new file beside target and renames it over target, so the
// old file stays whole until the new one is complete on disk. The old file's
// mode and owner (old, when it existed) are carried over where allowed; a new
// file gets the usual mode for the user's umask. Returns 0 or the errno value.
int ReplaceKeepingOwner(const std::string &target, const std::string &data, const FileStatus *old);

// Writes text to temporary (mode 0600, made anew, never through a link) and
// renames it over path once on disk; the temporary never stays behind.
bool ReplaceThroughTemporary(const std::string &path, const std::string &temporary,
                             const std::string &text);

// Appends text (whole lines) to the file at path, made with mode 0600 when
// missing and never followed through a link, and waits until it is on disk.
// After a torn last line the text starts on a line of its own, or its first
// line would be glued to the torn one and lost with it.
bool AppendWholeLines(const std::string &path, std::string text);

// Copies the regular file source (never through a link) into folder under the
// first free name nameFor(0), nameFor(1)... (no file is ever replaced), on
// disk before it gets its name. Returns 0 with *copy set, or the error code
// a delete would give (kMissing when source is not a regular file).
int CopyUnderFreeName(const std::string &source, const std::string &folder,
                      const std::function<std::string(int)> &nameFor, std::string *copy);
