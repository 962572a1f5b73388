// The document object and its reader: opening the print file and cutting it
// into lines at LF, FF and SUB.

#include "doc/printdoc.h"

#include "doc/tables/doctables.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

constexpr int kInUse = 5;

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
    CloseDoc();
    int error = 0;
    fileHandle = OpenPrintFile(fileName, &error, &opened);
    errorCode = error;
    if (fileHandle >= 0)
        return true;
    // A file refused now is usually a producer still writing it; let the window
    // catch up before the caller tries the next one.
    if (errorCode == kInUse && QCoreApplication::instance())
        QCoreApplication::processEvents();
    return false;
}

int8_t TxtDoc::ReadLine()
{
    const std::size_t n = buffer.size();
    if (n < kBlockSize) {
        buffer.resize(kBlockSize);
        int error = 0;
        const long got = ReadFileBytes(fileHandle, buffer.data() + n, kBlockSize - n, &error);
        if (got < 0) {
            buffer.resize(n);
            errorCode = error;
            return 0;
        }
        buffer.resize(n + std::size_t(got));
    }

    // The buffer may hold more than a block when RestIsBlank read ahead; only
    // the first block is searched, as if the bytes had been read just now.
    const std::size_t block = std::min(buffer.size(), kBlockSize);
    const char *begin = buffer.data();
    const char *end = begin + block;
    const char *found =
        std::find_if(begin, end, [](char c) { return c == 10 || c == 12 || c == 26; });
    if (found != end) {
        const std::size_t p = std::size_t(found - begin);
        const int8_t terminator = int8_t(*found);
        line.assign(buffer, 0, p);
        buffer.erase(0, p + 1);
        return terminator;
    }
    line.assign(buffer, 0, block);
    buffer.erase(0, block);
    return line.empty() ? 0 : 32;
}

bool TxtDoc::RestIsBlank()
{
    if (!AllBlank(buffer.data(), buffer.size()))
        return false;
    // Read ahead into the buffer, so that the next ReadLine finds these bytes
    // where it would have read them itself.
    for (;;) {
        const std::size_t n = buffer.size();
        buffer.resize(n + kBlockSize);
        int error = 0;
        const long got = ReadFileBytes(fileHandle, buffer.data() + n, kBlockSize, &error);
        if (got < 0) {
            buffer.resize(n);
            return false;
        }
        buffer.resize(n + std::size_t(got));
        if (got == 0)
            return true;
        if (!AllBlank(buffer.data() + n, std::size_t(got)))
            return false;
    }
}

void TxtDoc::CloseDoc()
{
    FreeFonts();
    if (fileHandle >= 0) {
        CloseFile(fileHandle);
        fileHandle = -1;
    }
}

void TxtDoc::FreeFonts()
{
    for (FontSlot &slot : slots)
        slot.font.reset();
}
