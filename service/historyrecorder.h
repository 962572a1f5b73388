#pragma once

// Writes the history record of a file that has just been claimed: how it
// left the queue, on which printer, where the PDF printer put it.

#include "service/claim.h"
#include "service/history.h"

class Printer;

class HistoryRecorder {
public:
    explicit HistoryRecorder(Printer &printer) : printer_(printer) {}

    // pages: the sheets its job printed (0 for a file handed over or deleted).
    void Record(const ClaimRecord &claim, HistoryResult why, unsigned pages);
    // A file refused as no printout, left where it is: recorded once for each
    // of its versions (size and modification time), however often the program
    // starts and refuses it again.
    void RecordRefused(const std::string &queuedName, const FileIdentity &file,
                       const std::string &reason);

private:
    Printer &printer_;
};
