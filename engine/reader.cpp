// The document object and its reader: opening the print file and cutting it
// into lines at LF, FF and SUB.

#include "engine/printdoc.h"

#include "engine/doctables.h"

#include <algorithm>

namespace {

// The c <= 32 test keeps the index inside kBlankSet's 33 entries, so every byte above the space
// counts as not blank.
bool IsBlank(unsigned char c) { return c <= 32 && kBlankSet[c]; }

bool AllBlank(const char *data, std::size_t size)
{
    return std::all_of(data, data + size,
                       [](char c) { return IsBlank(static_cast<unsigned char>(c)); });
}

} // namespace

TxtDoc::TxtDoc() = default;

TxtDoc::~TxtDoc() { CloseDoc(); }

bool TxtDoc::OpenDoc()
{
    // CloseDoc drops the previous file's handle, fonts and read-ahead, and readSum restarts so it
    // sums only this file's bytes.
    CloseDoc();
    readSum.Reset();
    int error = 0;
    fileHandle = OpenPrintFile(fileName, &error, &opened);
    errorCode = error;
    return fileHandle >= 0;
}

long TxtDoc::ReadAhead(char *data, std::size_t size)
{
    // A refill happens only once the read-ahead is used up, so a call may return fewer than size
    // bytes; at the end of the file the read gives 0 and so does this.
    if (readAheadAt >= readAhead.size()) {
        readAhead.resize(kReadAheadSize);
        readAheadAt = 0;
        int error = 0;
        const long got = ReadFileBytes(fileHandle, readAhead.data(), kReadAheadSize, &error);
        if (got < 0) {
            readAhead.clear();
            errorCode = error;
            return -1;
        }
        readAhead.resize(std::size_t(got));
    }
    const std::size_t take = std::min(size, readAhead.size() - readAheadAt);
    std::copy_n(readAhead.data() + readAheadAt, take, data);
    readAheadAt += take;
    return long(take);
}

int8_t TxtDoc::ReadLine()
{
    const std::size_t n = buffer.size();
    // The buffer is topped up to one block: with 300 bytes left over, up to 724 are read. A block
    // holding no terminator comes back whole as kUnterminated.
    if (n < kBlockSize) {
        buffer.resize(kBlockSize);
        const long got = ReadAhead(buffer.data() + n, kBlockSize - n);
        if (got < 0) {
            // A failed read keeps the leftover bytes in the buffer, yet still reports
            // kNothingLeft.
            buffer.resize(n);
            return kNothingLeft;
        }
        buffer.resize(n + std::size_t(got));
        // Bytes are summed as they enter the buffer, so each file byte is counted once.
        readSum.Add(buffer.data() + n, std::size_t(got));
    }

    const char *begin = buffer.data();
    const char *end = begin + buffer.size();
    const char *found = std::find_if(
        begin, end, [](char c) { return c == kLineFeed || c == kFormFeed || c == kEndOfFile; });
    if (found != end) {
        const std::size_t p = std::size_t(found - begin);
        const int8_t terminator = int8_t(*found);
        line.assign(buffer, 0, p);
        // The terminator is erased with the line, so the next call starts just after it.
        buffer.erase(0, p + 1);
        return terminator;
    }
    line.swap(buffer);
    buffer.clear();
    // An empty line before LF returns LF, so only a drained buffer yields kNothingLeft.
    return line.empty() ? kNothingLeft : kUnterminated;
}

bool TxtDoc::RestIsBlank()
{
    if (!AllBlank(buffer.data(), buffer.size()))
        return false;
    // Only the untaken part of the read-ahead is checked; bytes before readAheadAt are already in
    // the buffer.
    if (readAheadAt < readAhead.size()
        && !AllBlank(readAhead.data() + readAheadAt, readAhead.size() - readAheadAt))
        return false;
    // The unread part of the file is examined where it lies, so neither the
    // file position nor the buffer changes and a long blank stretch is not
    // held in memory.
    char block[kBlockSize];
    for (off_t ahead = 0;;) {
        int error = 0;
        const long got = PeekFileBytes(fileHandle, ahead, block, sizeof block, &error);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!AllBlank(block, std::size_t(got)))
            return false;
        ahead += got;
    }
}

void TxtDoc::CloseDoc()
{
    FreeFonts();
    if (fileHandle >= 0) {
        CloseFile(fileHandle);
        fileHandle = -1;
    }
    readAhead.clear();
    readAheadAt = 0;
}

void TxtDoc::FreeFonts()
{
    for (FontSlot &slot : slots)
        slot.font.reset();
}
