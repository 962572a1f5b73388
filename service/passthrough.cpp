/*
 * Reads a whole file into memory while summing it, checks that the name still names that same file
 * with those leading bytes, and then sends it to the printer as one document. Once the file has
 * opened, PassFileThrough fills PrintedPart with its identity, byte count and sum whatever the
 * result, so the caller can claim exactly what was read. IsPdfFile looks only at the first five
 * bytes.
 */
#include "service/passthrough.h"

#include "platform/contentsum.h"
#include "platform/files.h"
#include "platform/names.h"
#include "platform/printer.h"

#include <QByteArray>

#include <cstring>
#include <exception>

namespace {

constexpr char kPdfMagic[] = "%PDF-";

// The file's bytes from its start to its end, summed as they are read; false
// with *error set when reading fails.
bool ReadWhole(int fd, QByteArray *bytes, ContentSum *sum, int *error)
{
    constexpr std::size_t kBlock = 1 << 16;
    for (;;) {
        const qsizetype at = bytes->size();
        // Grows the buffer by one 64 KiB block, reads into its tail and trims it to what arrived;
        // with full reads a 100000-byte file takes 65536, then 34464, then 0, which ends the loop.
        bytes->resize(at + qsizetype(kBlock));
        const long got = ReadFileBytes(fd, bytes->data() + at, kBlock, error);
        if (got < 0) {
            bytes->resize(at);
            return false;
        }
        bytes->resize(at + got);
        if (got == 0)
            return true;
        sum->Add(bytes->constData() + at, std::size_t(got));
    }
}

// Whether the name still names the file that was read, holding what was read
// as its first bytes.
bool Unchanged(const std::string &fileName, const FileIdentity &opened, int fd,
               const ContentSum &sum)
{
    FileIdentity now;
    // Another device or inode means the name was replaced, and a size below what was read means
    // the file was cut short.
    if (!IdentityOf(fileName, &now) || now.device != opened.device || now.inode != opened.inode
        || now.size < sum.Bytes())
        return false;
    // Any other difference, such as bytes appended, counts as unchanged only if re-summing the
    // first sum.Bytes() bytes through the same descriptor gives the same value.
    if (now == opened)
        return true;
    QByteArray again;
    return SumOfFirstBytes(fd, sum.Bytes(), &again) && again == sum.Value();
}

} // namespace

bool IsPdfFile(const std::string &path)
{
    char head[sizeof kPdfMagic - 1];
    // head holds the five magic bytes without the terminator, and the compare checks them against
    // "%PDF-".
    return ReadFirstBytes(path, head, sizeof head) == long(sizeof head)
           && QByteArray(head, sizeof head) == kPdfMagic;
}

int PassFileThrough(Printer &printer, const std::string &fileName, const QString &format,
                    PrintedPart *part)
{
    if (part)
        part->failure.clear();
    int error = 0;
    FileIdentity opened;
    const int fd = OpenPrintFile(fileName, &error, &opened);
    if (fd < 0)
        return error;
    QByteArray bytes;
    ContentSum sum;
    int result = kPrinted;
    QString failure;
    if (!ReadWhole(fd, &bytes, &sum, &error)) {
        result = kPrintFailed;
        // Only codes at or above kErrnoBase carry an errno offset by it, so only those get a
        // system message.
        if (error >= kErrnoBase)
            failure = QString::fromLocal8Bit(std::strerror(error - kErrnoBase));
    } else if (!Unchanged(fileName, opened, fd, sum)) {
        result = kChangedWhilePrinting;
    } else {
        try {
            printer.Refresh();
            printer.SetTitle(ShownName(fileName));
            printer.SendDocument(bytes, format);
        } catch (const std::exception &e) {
            result = kPrintFailed;
            failure = QString::fromUtf8(e.what());
        }
    }
    CloseFile(fd);
    if (part) {
        part->opened = opened;
        // The part covers the file from byte 0 to what was read; pages stay 0 because the printer
        // renders the file itself.
        part->start = 0;
        part->end = sum.Bytes();
        part->sum = sum.Value();
        part->pages = 0;
        part->failure = failure;
    }
    return result;
}
