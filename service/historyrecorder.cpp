#include "service/historyrecorder.h"

#include "platform/files.h"
#include "platform/names.h"
#include "platform/printer.h"

#include <algorithm>
#include <climits>

void HistoryRecorder::Record(const ClaimRecord &claim, HistoryResult why, unsigned pages)
{
    const std::size_t slash = claim.claimedPath.rfind('/');
    if (slash == std::string::npos)
        return;
    HistoryRecord record;
    record.result = why;
    record.queuedName = claim.queuedName;
    record.bytes = claim.size;
    record.pages = int(std::min<unsigned>(pages, INT_MAX));
    record.claimedName = claim.claimedPath.substr(slash + 1);
    if (why != HistoryResult::Deleted) {
        record.printer = printer_.PrinterName().toStdString();
        record.pdfPath = NameBytes(printer_.LastPdfFile());
    }
    if (why == HistoryResult::Discarded)
        record.pdfPath.clear();
    // A log that cannot be written costs the record, never the printout.
    AppendHistory(claim.claimedPath.substr(0, slash), &record);
}

void HistoryRecorder::RecordRefused(const std::string &queuedName, const FileIdentity &file,
                                    const std::string &reason)
{
    const std::string hidden = ClaimFolderOf(queuedName);
    const long long bytes = file.size;
    // A record written after the file's last change is of this version.
    for (const HistoryRecord &r : ReadHistory(hidden))
        if (r.result == HistoryResult::Refused && r.queuedName == queuedName && r.bytes == bytes
            && r.time >= file.modified.tv_sec)
            return;
    if (MakeFolder(hidden, 0700) != 0)
        return;
    HistoryRecord record;
    record.result = HistoryResult::Refused;
    record.queuedName = queuedName;
    record.bytes = bytes;
    record.reason = reason;
    // A log that cannot be written costs the record, nothing else.
    AppendHistory(hidden, &record);
}
