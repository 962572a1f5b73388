/*
 * Keeps a SHA-256 and a byte count of data added in order. AddFirstBytes feeds a file's leading
 * bytes through Add in 64 KiB pread blocks and calls the caller's hook about once per mebibyte.
 * SumOfFirstBytes does the same in a single call.
 */
#include "platform/contentsum.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

void ContentSum::Add(const char *data, std::size_t size)
{
    hash_.addData(QByteArrayView(data, qsizetype(size)));
    bytes_ += off_t(size);
}

void ContentSum::Reset()
{
    hash_.reset();
    bytes_ = 0;
}

QByteArray ContentSum::Value() const { return hash_.result(); }

namespace {

// A few milliseconds of reading and summing, on a busy machine too.
constexpr off_t kBetweenEvery = 1 << 20;

} // namespace

bool ContentSum::AddFirstBytes(int fd, off_t length, const BetweenBlocks &between)
{
    char block[65536];
    // Example: for 3 MiB read in full blocks, between runs at 1 MiB and at 2 MiB. Each later break
    // is counted from where the last call happened.
    off_t nextBreak = kBetweenEvery;
    for (off_t at = 0; at < length;) {
        if (between && at >= nextBreak) {
            between();
            nextBreak = at + kBetweenEvery;
        }
        const std::size_t want = std::size_t(std::min<off_t>(off_t(sizeof block), length - at));
        // pread reads at an offset, so the descriptor's file position is left unchanged.
        const ssize_t got = pread(fd, block, want, at);
        if (got < 0 && errno == EINTR)
            continue;
        // A return of 0 means the file ended before length. Bytes already added stay in the sum.
        if (got <= 0)
            return false;
        Add(block, std::size_t(got));
        at += got;
    }
    return true;
}

bool SumOfFirstBytes(int fd, off_t length, QByteArray *sum, const BetweenBlocks &between)
{
    ContentSum content;
    if (!content.AddFirstBytes(fd, length, between))
        return false;
    *sum = content.Value();
    return true;
}
