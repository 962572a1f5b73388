#pragma once

// The record of the job in flight, kept in the hidden folder beside the file
// it prints, so that a process killed between handing a job over and claiming
// its file neither prints it again nor loses its history record. It is
// written, synced, before the job is handed to the printer; rewritten once the
// printer has accepted it; and dropped once the file is claimed and its history
// record written. One instance serves a folder at a time and prints one job at
// a time, so the folder holds at most one record and never more.

#include "platform/files.h"
#include "service/historyformat.h"

#include <QByteArray>

#include <functional>
#include <string>

// The steps of a job the record follows; a test may stop the process at each.
enum class JobStep {
    Intended,   // the record is on disk, the job not yet handed over
    HandedOver, // the printer took the job, the record does not say so yet
    Accepted,   // the printer accepted the job, the file is not yet claimed
    Claimed,    // the file is claimed, its history record not yet written
};
using JobStepHook = std::function<void(JobStep)>;

struct JobIntent {
    std::string queuedName; // the file's name in the queue
    FileIdentity opened;    // the file the job read (device and inode count)
    off_t end = 0;          // the job printed its bytes [0, end) ...
    QByteArray sum;         // ... whose checksum this is
    unsigned pages = 0;
    HistoryResult why = HistoryResult::Printed;
    std::string printer; // where the job goes
    // Sent with the job to a print server, which keeps it: a job accepted
    // just before a kill, whose id the record never got, is found by it.
    std::string mark;
    bool accepted = false;
    int jobId = 0;       // the print server's job id, once accepted
    std::string pdfPath; // the PDF printer's output, once accepted
    // The PDF being written, before it has its name: a PDF with its identity
    // in outputFolder is the job's, published just before the run ended.
    std::string outputFolder;
    FileIdentity output;
};

// The record's file inside a hidden folder. A dot name: the claim and the
// purge never take it for a claimed file.
std::string JobJournalPath(const std::string &hiddenFolder);

// A new mark for a job, unlike any other job's.
std::string NewJobMark();

// The record as text, and back; false for text that is no whole record.
std::string JobIntentText(const JobIntent &intent);
bool ParseJobIntent(const std::string &text, JobIntent *intent);

// Writes the record whole and on disk, replacing the one before. False when
// it cannot be written.
bool WriteJobIntent(const std::string &hiddenFolder, const JobIntent &intent);
// The record in hiddenFolder; false when there is none (or none whole).
bool ReadJobIntent(const std::string &hiddenFolder, JobIntent *intent);
// Removes the record, on disk before it returns.
void DropJobIntent(const std::string &hiddenFolder);
