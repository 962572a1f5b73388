/*
 * Wraps another printer so that an armed job's intent record is written to a hidden claim folder
 * before EndDoc or SendDocument reaches that printer, then rewritten with the job id and PDF path
 * once the printer returns. Arm sets the queued name, result and printed part for the next
 * handover, and Finish deletes the record and disarms. With nothing armed, the handover goes
 * straight through.
 */
#include "service/journalprinter.h"

#include "platform/files.h"
#include "platform/names.h"
#include "service/claim.h"
#include "service/jobjournal.h"
#include "service/printjob.h"

void JournalPrinter::Arm(const std::string &queuedName, HistoryResult why, const PrintedPart *part)
{
    queuedName_ = queuedName;
    why_ = why;
    part_ = part;
}

void JournalPrinter::Finish()
{
    if (!recordFolder_.empty())
        DropJobIntent(recordFolder_);
    recordFolder_.clear();
    part_ = nullptr;
}

void JournalPrinter::EndDoc()
{
    HandOver([this] { printer_.EndDoc(); });
}

void JournalPrinter::SendDocument(const QByteArray &bytes, const QString &format)
{
    HandOver([&] { printer_.SendDocument(bytes, format); });
}

void JournalPrinter::HandOver(const std::function<void()> &handOver)
{
    if (!part_) {
        handOver();
        return;
    }
    JobIntent intent;
    intent.queuedName = queuedName_;
    intent.opened = part_->opened;
    intent.end = part_->end;
    intent.sum = part_->sum;
    intent.pages = part_->pages;
    intent.why = why_;
    intent.printer = NameBytes(printer_.PrinterName());
    intent.mark = NewJobMark();
    if (const std::string pending = NameBytes(printer_.PendingPdfFile()); !pending.empty()) {
        // Keeps the pending path up to and including its last slash, so "/out/a.pdf" gives
        // "/out/"; a path with no slash gives npos+1, which is 0, and so an empty folder.
        intent.outputFolder = pending.substr(0, pending.rfind('/') + 1);
        if (!IdentityOf(pending, &intent.output))
            intent.outputFolder.clear();
    }
    // Where the hidden folder cannot be made nothing can be claimed either:
    // the job goes without a record.
    const std::string folder = ClaimFolderOf(queuedName_);
    if (MakeFolder(folder, 0700) == 0 && WriteJobIntent(folder, intent))
        recordFolder_ = folder;
    Step(JobStep::Intended);
    printer_.SetJobMark(intent.mark);
    try {
        handOver();
    } catch (...) {
        printer_.SetJobMark({});
        Finish();
        throw;
    }
    printer_.SetJobMark({});
    // Only the last handed-over job and its mark are kept, which is all MarkOf can answer for.
    markedJob_ = printer_.LastJobId();
    mark_ = intent.mark;
    Step(JobStep::HandedOver);
    if (!recordFolder_.empty()) {
        intent.accepted = true;
        intent.jobId = printer_.LastJobId();
        intent.pdfPath = NameBytes(printer_.LastPdfFile());
        WriteJobIntent(recordFolder_, intent);
    }
    Step(JobStep::Accepted);
}
