#pragma once

// Writes the history record of a file that has just been claimed: how it
// left the queue, on which printer, where the PDF printer put it.

#include "service/claim.h"
#include "service/history.h"

#include <functional>
#include <string>

class Printer;

class HistoryRecorder {
public:
    explicit HistoryRecorder(Printer &printer) : printer_(printer) {}

    // pages: the sheets its job printed (0 for a file handed over or deleted).
    void Record(const ClaimRecord &claim, HistoryResult why, unsigned pages);
    // The same for a job of an earlier run, with the printer and PDF file its
    // record named.
    void RecordAs(const ClaimRecord &claim, HistoryResult why, unsigned pages,
                  const std::string &printer, const std::string &pdfPath, int jobId);

    // The job whose file is recorded next: the printer it went to (a route's
    // or a reprint's own, which the printer list no longer shows as current
    // once the job has ended) and how ("raw", "pdf", or empty when drawn).
    // The next record takes it; ForgetJob drops it unrecorded.
    void SetJobForNext(const std::string &printer, const std::string &how)
    {
        jobPrinter_ = printer;
        how_ = how;
    }
    void ForgetJob()
    {
        jobPrinter_.clear();
        how_.clear();
    }

    // Runs with each record written whose job a print server has yet to print.
    std::function<void(const HistoryRecord &)> onSent;
    // A file refused as no printout, left where it is: recorded once for each
    // of its versions (size and modification time), however often the program
    // starts and refuses it again.
    void RecordRefused(const std::string &queuedName, const FileIdentity &file,
                       const std::string &reason);

private:
    std::string jobPrinter_;
    std::string how_;
    Printer &printer_;
};
