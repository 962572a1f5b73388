#pragma once

// The history of printouts: one log per hidden folder of claimed files, one
// line a job, appended and synced so that a power loss costs at most the line
// being written. Lines are tab-separated text a person can read:
//
//   ID  TIME  RESULT  QUEUED-NAME  BYTES  PAGES  PRINTER  CLAIMED-NAME  PDF-PATH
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
    bool purged = false;
    std::string folder; // the hidden folder whose log holds it (set on reading)

    // The claimed file's path, empty when the claimed name could lead outside
    // the hidden folder.
    std::string ClaimedPath() const;
};

// The log inside a hidden folder. A dot name: the claim and the purge never
// take it for a claimed file.
std::string HistoryLogPath(const std::string &hiddenFolder);

// Appends record to the log of hiddenFolder and syncs it; record.id is filled
// in. False when it cannot be written (the print service goes on without it).
bool AppendHistory(const std::string &hiddenFolder, HistoryRecord *record);

// Marks the records of a purged claimed file (its path inside the folder).
void MarkHistoryPurged(const std::string &claimedPath);

// The records of one log in the order written, marks applied. A torn last line
// is skipped unless all its fields are there.
std::vector<HistoryRecord> ReadHistory(const std::string &hiddenFolder);

// Rewrites the log without the records written before oldest (their files are
// gone by then too). The old log stays whole until the new one is on disk.
// Nothing is rewritten when no record is that old.
void DropHistoryBefore(const std::string &hiddenFolder, std::time_t oldest);

// One field of a record as the log writes it, and back.
std::string EscapeHistoryField(const std::string &field);
std::string UnescapeHistoryField(const std::string &field);
// A record as one log line, without its line feed; and parsed back.
std::string HistoryLine(const HistoryRecord &record);
bool ParseHistoryLine(const std::string &line, HistoryRecord *record);

// The hidden folders of the five patterns (each once), for listing.
std::vector<std::string> HistoryFolders();
// The records of every log of HistoryFolders(), newest first.
std::vector<HistoryRecord> ReadAllHistory();
// The record with this ID among ReadAllHistory(); false when there is none.
bool FindHistoryRecord(const std::string &id, HistoryRecord *record);

// Copies the claimed file of record back into the folder it was queued from,
// under its own name or, when that is taken, "NAME-1.EXT", "NAME-2.EXT"...:
// the copy then prints through the queue like any new file. It appears whole
// (written under a hidden name first) and never replaces a file. Returns 0 and
// the copy's path, or a print result code (kMissing for a purged file).
int CopyBackForReprint(const HistoryRecord &record, std::string *copy);
