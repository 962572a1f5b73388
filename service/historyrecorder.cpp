/*
 * Turns a claimed file into a history record and appends it to the log of the claimed file's
 * hidden folder. Record takes the printer, PDF path and job id from the Printer's last job, or the
 * printer set by SetJobForNext, and passes them to RecordAs. RecordAs fills the record, clears the
 * pending job settings and hands records still sent to a print server to onSent. RecordRefused
 * writes at most one Refused record for each version of a file that was never claimed.
 */
#include "service/historyrecorder.h"

#include "platform/files.h"
#include "platform/names.h"
#include "platform/printer.h"

#include <algorithm>
#include <climits>

void HistoryRecorder::Record(const ClaimRecord &claim, HistoryResult why, unsigned pages)
{
    // A deleted file was never printed, so it gets no printer, PDF or job.
    if (why == HistoryResult::Deleted)
        RecordAs(claim, why, pages, std::string(), std::string(), 0);
    else
        RecordAs(claim, why, pages,
                 jobPrinter_.empty() ? printer_.PrinterName().toStdString() : jobPrinter_,
                 NameBytes(printer_.LastPdfFile()), printer_.LastJobId());
}

void HistoryRecorder::RecordAs(const ClaimRecord &claim, HistoryResult why, unsigned pages,
                               const std::string &printer, const std::string &pdfPath, int jobId)
{
    const std::size_t slash = claim.claimedPath.rfind('/');
    // A claimed path without a slash has no folder whose log could take the record.
    if (slash == std::string::npos)
        return;
    HistoryRecord record;
    record.result = why;
    record.queuedName = claim.queuedName;
    record.bytes = claim.size;
    // A page count above INT_MAX is stored as INT_MAX.
    record.pages = int(std::min<unsigned>(pages, INT_MAX));
    record.claimedName = claim.claimedPath.substr(slash + 1);
    if (why != HistoryResult::Deleted) {
        record.printer = printer;
        record.pdfPath = pdfPath;
        record.how = how_;
    }
    // The job settings serve one record only and are cleared here even for a deleted file.
    ForgetJob();
    // A discarded job keeps its printer and how, but not its PDF path.
    if (why == HistoryResult::Discarded)
        record.pdfPath.clear();
    // Only a printed or changed file with a positive job id is followed. AppendHistory then writes
    // its Sent mark in the same write.
    if ((why == HistoryResult::Printed || why == HistoryResult::Changed) && jobId > 0) {
        record.jobId = jobId;
        record.jobState = JobState::Sent;
    }
    // A log that cannot be written costs the record, never the printout.
    AppendHistory(claim.claimedPath.substr(0, slash), &record);
    // Runs after AppendHistory, so the record's id and time are filled in, whether or not the
    // write succeeded.
    if (record.jobState == JobState::Sent && onSent)
        onSent(record);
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
    // The hidden folder is created, private to the owner, so that it can hold the log; if that
    // fails, nothing is recorded.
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
