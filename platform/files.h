#pragma once

// Thin POSIX file operations with the semantics the print service relies on
// (CreateFileA without sharing, ReadFile, CloseHandle, DeleteFileA).
//
// Error codes are print result codes: kMissing for a missing file or folder,
// kLocked for access refused or a file still in use, and kErrnoBase + errno for
// anything else.

#include "platform/printresult.h"

#include <cerrno>
#include <cstddef>
#include <ctime>
#include <string>
#include <sys/types.h>

// What identifies the contents that were opened: a file that differs in any of
// these when it is about to be deleted has changed since.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileIdentity &other) const;
};

// The program's error code for an errno value.
int ErrorFromErrno(int err);

// Opens a regular file read-only, non-blocking and close-on-exec. A file that
// another process holds open for writing is "in use" (kLocked). Returns the
// descriptor, or -1 with *error set. On success *identity describes the file.
int OpenPrintFile(const std::string &path, int *error, FileIdentity *identity);
// Reads up to size bytes; returns the count (0 at the end) or -1 with *error set.
long ReadFileBytes(int fd, char *data, std::size_t size, int *error);
// Reads up to size bytes from ahead bytes past the current position without
// moving it; returns the count (0 at the end) or -1 with *error set.
long PeekFileBytes(int fd, off_t ahead, char *data, std::size_t size, int *error);
void CloseFile(int fd);
// Reads up to size bytes from the start of the file at path, without blocking
// on a FIFO; returns the count, or -1 when it cannot be opened.
long ReadFirstBytes(const std::string &path, char *data, std::size_t size);
// The identity of the file at path now; false when it cannot be examined.
bool IdentityOf(const std::string &path, FileIdentity *identity);
// Deletes the file; returns 0 or the error code.
int DeleteFileAt(const std::string &path);
// Whether another process holds the file at path open for writing, by a read
// lease probe. *known is false where no lease can be taken (another owner's
// file, a file system without leases); the answer is then false.
bool HeldOpenForWritingAt(const std::string &path, bool *known);
// The error code for a name that is taken (EEXIST).
inline constexpr int kNameTaken = kErrnoBase + 17;
// A file system mounted read-only (EROFS), and a full one (ENOSPC).
inline constexpr int kReadOnlyFileSystem = kErrnoBase + EROFS;
inline constexpr int kNoSpace = kErrnoBase + ENOSPC;
// An error code of its own for RenameSameFile: the name now names another file.
inline constexpr int kNotTheSameFile = kErrnoBase + 116; // ESTALE
// Renames from to to, which must not exist (kNameTaken if it does;
// nothing is ever overwritten), provided from still names the file expected
// names (device and inode; nullptr: whatever is there). A read lease, where one
// can be taken, keeps writers from opening the file between that check and the
// rename. Returns 0 or the error code a delete of from would give.
int RenameSameFile(const std::string &from, const std::string &to, const FileIdentity *expected);
// Makes the folder (one level) unless it exists; returns 0 or the error code.
int MakeFolder(const std::string &path, unsigned mode);
// Writes the bytes [from, to) of the open file fd into a new file at path
// (kNameTaken when the name is taken) dated modified, so the poll
// tick does not wait for it to settle. Returns 0 or the error code.
int WriteNewFileFrom(const std::string &path, int fd, off_t from, off_t to,
                     const timespec &modified);
// Moves the read position of the open file; false on failure.
bool SeekFile(int fd, off_t offset);
// Makes the folder's entries durable: a file's new name (a rename or a link)
// lasts only once its folder is on disk. Failures are ignored; the name then
// lasts as long as the file system keeps it.
void SyncFolder(const std::string &folder);
