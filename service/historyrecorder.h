#pragma once

// Writes the history record of a file that has just been claimed: how it
// left the queue, on which printer, where the PDF printer put it.

#include "service/claim.h"
#include "service/history.h"

#include <QString>

#include <string>

class Printer;

class HistoryRecorder {
public:
    explicit HistoryRecorder(Printer &printer) : printer_(printer) {}

    // pages: the sheets its job printed (0 for a file handed over or deleted).
    void Record(const ClaimRecord &claim, HistoryResult why, unsigned pages);
    // The printer the next record names, and how the file went to it, when a
    // route's job used another than the current one; the next Record takes
    // them, and an empty printer gives the current one back.
    void ForNextRecord(const QString &printer, const std::string &how)
    {
        jobPrinter_ = printer;
        how_ = how;
    }

private:
    Printer &printer_;
    QString jobPrinter_;
    std::string how_;
};
