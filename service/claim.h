#pragma once

// Claiming: a file leaves the queue by moving into the hidden folder .velotyp
// in its own folder (one rename on the same file system; dot names are never
// queued) instead of being deleted. A writer that still holds the file, or
// opens it by a name resolved before the move, writes into a file the program
// can still see, so nothing it adds is lost.

#include "platform/contentsum.h"
#include "platform/files.h"
#include "platform/names.h"

#include <QByteArray>

#include <string>

// What a history record needs of a claimed file.
struct ClaimRecord {
    std::string queuedName;  // the name as the queue held it
    std::string claimedPath; // where the file lies now
    long long size = 0;      // its bytes when it was claimed
    QByteArray checksum;     // their SHA-256; empty when it cannot be read
    FileIdentity identity;   // the claimed file when it was claimed
};

// The hidden folder beside the queued name.
std::string ClaimFolderOf(const std::string &queuedName);

// Moves the file queuedName into the hidden folder beside it, under a name
// never used there before (the time of the claim, then the file's name). With
// expected, only that file (device and inode) is claimed: kNotTheSameFile when
// the name now names another. Returns 0, or the error code a delete of the file
// would have given, and fills record on success. between runs while a large
// file is summed.
int ClaimFile(const std::string &queuedName, const FileIdentity *expected, ClaimRecord *record,
              const BetweenBlocks &between = {});

// Fills in the size, checksum and identity of record->claimedPath as it lies;
// a file that cannot be read keeps an empty checksum.
void DescribeClaimed(ClaimRecord *record, const BetweenBlocks &between = {});

// A free name beside queuedName that the print patterns still match, for bytes
// to be printed after it: "LPT1-1.PRN", "LPT1-2.PRN"... for "LPT1.PRN" (the
// name itself when a pattern matches no other). Writes the bytes [from, to) of
// the open file fd under it; returns the name, or empty with *error set.
template <typename Matches>
std::string WriteBeside(const std::string &queuedName, int fd, off_t from, off_t to,
                        const timespec &modified, const Matches &matches, int *error);

// The candidate names WriteBeside tries, n from 1.
std::string NumberedName(const std::string &queuedName, int n);

template <typename Matches>
std::string WriteBeside(const std::string &queuedName, int fd, off_t from, off_t to,
                        const timespec &modified, const Matches &matches, int *error)
{
    *error = 0;
    const bool numbered = matches(NumberedName(queuedName, 1));
    for (int n = 1; n < 10000; ++n) {
        const std::string name = numbered ? NumberedName(queuedName, n) : queuedName;
        *error = WriteNewFileFrom(name, fd, from, to, modified);
        if (*error == 0)
            return name;
        if (*error != kNameTaken || !numbered)
            return std::string();
    }
    return std::string();
}
