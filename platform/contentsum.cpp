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

bool ContentSum::AddFirstBytes(int fd, off_t length)
{
    char block[65536];
    for (off_t at = 0; at < length;) {
        const std::size_t want = std::size_t(std::min<off_t>(off_t(sizeof block), length - at));
        const ssize_t got = pread(fd, block, want, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        Add(block, std::size_t(got));
        at += got;
    }
    return true;
}

bool SumOfFirstBytes(int fd, off_t length, QByteArray *sum)
{
    ContentSum content;
    if (!content.AddFirstBytes(fd, length))
        return false;
    *sum = content.Value();
    return true;
}
