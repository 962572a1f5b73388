#pragma once

// The history of printouts: one log per hidden folder of claimed files, one
// line a job, appended and synced so that a power loss costs at most the line
// being written. Lines are tab-separated text a person can read:
//
//   ID  TIME  RESULT  QUEUED-NAME  BYTES  PAGES  PRINTER  CLAIMED-NAME  PDF-PATH [REASON [HOW]]
//
// REASON, why a file was refused, is written only for a refused file, so a
// log without refusals reads as it always did. HOW is written only for a file
// the printer read itself: "raw" for one passed on unchanged, "pdf" for a PDF
// file; and for an ESC/P file, drawn for a 9-pin or 24-pin printer, "escp9"
// or "escp24" (REASON is then empty).
// A purged claimed file adds a line "ID TIME purged" that marks its record; a
// job handed to a print server adds "ID TIME job N STATE" each time what the
// server says of its job N changes.
// Tabs, line feeds and backslashes inside a field are written as \t, \n, \\.
//
// Names are bytes as the file system has them.

#include <ctime>
#include <string>
#include <vector>

// How a file left the queue.
enum class HistoryResult : unsigned char {
    Printed,   // printed and claimed
    Discarded, // "Nie" to the retry question
    Deleted,   // deleted from the queue by hand
    Changed,   // it changed after printing and was printed again
    Refused,   // no printout: left where it is, unprinted and unclaimed
};

// HOW of a job that drew an ESC/P file for pins (9 or 24); empty for 0.
std::string EscpPinsHow(int pins);
// The pins HOW names (9 or 24); 0 when it names none.
int PinsOfHow(const std::string &how);

// The word a result has in the log and on the command line.
const char *HistoryResultWord(HistoryResult result);

// What the print server says of a record's job. None: no server follows it
// (the PDF printer, a file handed over or deleted).
enum class JobState : unsigned char {
    None,
    Sent,      // accepted, not yet printed
    Completed, // the server printed it
    Failed,    // aborted, stopped or lost by the server
    Canceled,  // canceled by a user
};

// The word a job state has in the log.
const char *JobStateWord(JobState state);
// How the job state is shown to the user (UTF-8); empty for None.
const char *JobStateCaption(JobState state);

struct HistoryRecord {
    std::string id; // eight hex digits, written with the record
    std::time_t time = 0;
    HistoryResult result = HistoryResult::Printed;
    std::string queuedName;
    long long bytes = 0;
    int pages = 0;
    std::string printer;
    std::string claimedName; // inside the hidden folder; no "/"
    std::string pdfPath;     // the PDF printer's output, else empty
    std::string how;         // "raw", "pdf", "escp9", "escp24", or empty for a drawn job
    std::string reason;      // why it was refused, UTF-8; else empty
    bool purged = false;
    int jobId = 0; // the print server's, 0 for none
    JobState jobState = JobState::None;
    std::string folder; // the hidden folder whose log holds it (set on reading)

    // The claimed file's path, empty when the claimed name could lead outside
    // the hidden folder.
    std::string ClaimedPath() const;
};

// One field of a record as the log writes it, and back.
std::string EscapeHistoryField(const std::string &field);
std::string UnescapeHistoryField(const std::string &field);
// A record as one log line, without its line feed; and parsed back.
std::string HistoryLine(const HistoryRecord &record);
bool ParseHistoryLine(const std::string &line, HistoryRecord *record);

// The line that marks the record id purged at time.
std::string PurgeMarkLine(const std::string &id, std::time_t time);
// The record id a purge mark line marks; false when line is none.
bool ParsePurgeMark(const std::string &line, std::string *id);
// The line that says what became of job jobId of record id, and back.
std::string JobMarkLine(const std::string &id, std::time_t time, int jobId, JobState state);
bool ParseJobMark(const std::string &line, std::string *id, int *jobId, JobState *state);
// The ID of a record written into the log of folder: it stays the same for
// good, since it is written with the record.
std::string MakeHistoryId(const std::string &folder, const HistoryRecord &record);
