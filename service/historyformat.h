#pragma once

// The history of printouts: one log per hidden folder of claimed files, one
// line a job, appended and synced so that a power loss costs at most the line
// being written. Lines are tab-separated text a person can read:
//
//   ID  TIME  RESULT  QUEUED-NAME  BYTES  PAGES  PRINTER  CLAIMED-NAME  PDF-PATH  [HOW]
//
// HOW is there only for a file the printer read itself: "raw" for one passed
// on unchanged, "pdf" for a PDF file.
//
// A purged claimed file adds a line "ID TIME purged" that marks its record.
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
};

// The word a result has in the log and on the command line.
const char *HistoryResultWord(HistoryResult result);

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
    std::string how;         // "raw", "pdf", or empty for a drawn job
    bool purged = false;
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
// The ID of a record written into the log of folder: it stays the same for
// good, since it is written with the record.
std::string MakeHistoryId(const std::string &folder, const HistoryRecord &record);
