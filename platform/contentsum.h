#pragma once

// A running checksum of a file's contents as they were read: how many bytes,
// and their SHA-256. It tells whether bytes printed earlier are still the
// file's bytes, whatever its time stamp says.

#include <QByteArray>
#include <QCryptographicHash>

#include <functional>

#include <sys/types.h>

// Runs between the blocks of a long read, so that a caller with a window can
// let it answer while a file of gigabytes is summed.
using BetweenBlocks = std::function<void()>;

class ContentSum {
public:
    ContentSum() = default;
    ContentSum(const ContentSum &) = delete;
    ContentSum &operator=(const ContentSum &) = delete;

    void Add(const char *data, std::size_t size);
    // Adds the bytes [0, length) of the open file fd, read where they lie;
    // false when fewer can be read.
    bool AddFirstBytes(int fd, off_t length, const BetweenBlocks &between = {});
    void Reset();
    off_t Bytes() const { return bytes_; }
    // The checksum of the bytes added so far. Qt keeps the first result, so
    // nothing may be added after it is asked for.
    QByteArray Value() const;

private:
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    off_t bytes_ = 0;
};

// The checksum of the bytes [0, length) of the open file fd; false when fewer
// can be read.
bool SumOfFirstBytes(int fd, off_t length, QByteArray *sum, const BetweenBlocks &between = {});
