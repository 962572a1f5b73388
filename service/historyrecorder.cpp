#include "service/historyrecorder.h"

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
        record.printer =
            (jobPrinter_.isEmpty() ? printer_.PrinterName() : jobPrinter_).toStdString();
        record.pdfPath = NameBytes(printer_.LastPdfFile());
        record.how = how_;
    }
    jobPrinter_.clear();
    how_.clear();
    if (why == HistoryResult::Discarded)
        record.pdfPath.clear();
    // A log that cannot be written costs the record, never the printout.
    AppendHistory(claim.claimedPath.substr(0, slash), &record);
}
