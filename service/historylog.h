#pragma once

// The history logs: one per hidden folder of claimed files, appended and
// synced line by line, read back across the folders of the five patterns.

#include "service/historyformat.h"

#include <ctime>
#include <string>
#include <vector>

// The log inside a hidden folder. A dot name: the claim and the purge never
// take it for a claimed file.
std::string HistoryLogPath(const std::string &hiddenFolder);

// Appends record to the log of hiddenFolder and syncs it; record.id is filled
// in. False when it cannot be written (the print service goes on without it).
bool AppendHistory(const std::string &hiddenFolder, HistoryRecord *record);

// Says what became of the print server's job jobId of record id.
bool MarkHistoryJob(const std::string &hiddenFolder, const std::string &id, int jobId,
                    JobState state);

// Marks the records of a purged claimed file (its path inside the folder).
void MarkHistoryPurged(const std::string &claimedPath);

// The records of one log in the order written, marks applied. A torn last line
// is skipped unless all its fields are there.
std::vector<HistoryRecord> ReadHistory(const std::string &hiddenFolder);

// Rewrites the log without the records written before oldest (their files are
// gone by then too). The old log stays whole until the new one is on disk.
// Nothing is rewritten when no record is that old.
void DropHistoryBefore(const std::string &hiddenFolder, std::time_t oldest);

// The hidden folders of the five patterns (each once), for listing.
std::vector<std::string> HistoryFolders();
// The records of every log of HistoryFolders(), newest first.
std::vector<HistoryRecord> ReadAllHistory();
// The record with this ID among ReadAllHistory(); false when there is none.
bool FindHistoryRecord(const std::string &id, HistoryRecord *record);
