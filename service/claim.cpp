/*
 * Takes a file out of the queue by renaming it into the hidden claim folder beside it, then
 * describes what it moved. ClaimFolderOf derives the folder from the queued name, and ClaimFile
 * renames under a time-stamped name not yet taken, then calls DescribeClaimed. That fills in the
 * record's size, identity and checksum from the claimed path. NumberedName builds the numbered
 * sibling names that WriteBeside tries.
 */
#include "service/claim.h"

#include "platform/contentsum.h"

#include <QDateTime>

#include <cerrno>

std::string ClaimFolderOf(const std::string &queuedName)
{
    const std::size_t slash = queuedName.rfind('/');
    // "/q/LPT1.PRN" gives "/q/" followed by kClaimFolder; a name without a slash gives
    // kClaimFolder alone.
    const std::string folder =
        slash == std::string::npos ? std::string() : queuedName.substr(0, slash + 1);
    return folder + kClaimFolder;
}

namespace {

std::string BaseName(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void DescribeClaimed(ClaimRecord *record, const BetweenBlocks &between)
{
    int error = 0;
    FileIdentity id;
    const int fd = OpenPrintFile(record->claimedPath, &error, &id);
    // When the file cannot be opened, identity and size come from the path and the checksum is
    // left untouched.
    if (fd < 0) {
        IdentityOf(record->claimedPath, &record->identity);
        record->size = record->identity.size;
        return;
    }
    record->identity = id;
    record->size = id.size;
    // Only id.size bytes, the size seen at open, are summed.
    SumOfFirstBytes(fd, id.size, &record->checksum, between);
    CloseFile(fd);
}

std::string NumberedName(const std::string &queuedName, int n)
{
    const std::size_t slash = queuedName.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = queuedName.rfind('.');
    // A dot counts only past the first character of the file name: with n=2, "/q/LPT1.PRN" gives
    // "/q/LPT1-2.PRN", "/q.d/LPT1" gives "/q.d/LPT1-2" and ".x" gives ".x-2".
    if (dot == std::string::npos || dot <= nameStart)
        dot = queuedName.size();
    return queuedName.substr(0, dot) + "-" + std::to_string(n) + queuedName.substr(dot);
}

int ClaimFile(const std::string &queuedName, const FileIdentity *expected, ClaimRecord *record,
              const BetweenBlocks &between)
{
    const std::string folder = ClaimFolderOf(queuedName);
    // The file is looked at first, so a missing file reports as missing and
    // not as whatever keeps the hidden folder from being made.
    FileIdentity now;
    if (!IdentityOf(queuedName, &now))
        return ErrorFromErrno(errno);
    if (const int made = MakeFolder(folder, 0700); made != 0)
        return made;
    // Sorted by the time of the claim, so the oldest go first when purged.
    const std::string stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    const std::string name = BaseName(queuedName);
    // The targets tried are "<stamp>-LPT1.PRN", then "<stamp>-1-LPT1.PRN" and so on; after 10000
    // taken names the claim fails with kNameTaken.
    for (int n = 0; n < 10000; ++n) {
        std::string target = folder;
        target.append("/").append(stamp);
        if (n)
            target.append("-").append(std::to_string(n));
        target.append("-").append(name);
        const int result = RenameSameFile(queuedName, target, expected);
        // Only a taken target moves on to the next n; every other error, kNotTheSameFile included,
        // ends the claim.
        if (result == kNameTaken)
            continue;
        if (result != 0)
            return result;
        SyncFolder(folder);
        // The record is filled in only after a successful rename.
        record->queuedName = queuedName;
        record->claimedPath = target;
        DescribeClaimed(record, between);
        return 0;
    }
    return kNameTaken;
}
