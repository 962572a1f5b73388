#pragma once

// Printing a file of the history again.

#include "service/historyformat.h"

#include <string>

// Copies the claimed file of record back into the folder it was queued from,
// under its own name or, when that is taken, "NAME-1.EXT", "NAME-2.EXT"...:
// the copy then prints through the queue like any new file. It appears whole
// (written under a hidden name first) and never replaces a file. Returns 0 and
// the copy's path, or a print result code (kMissing for a purged file).
int CopyBackForReprint(const HistoryRecord &record, std::string *copy);
