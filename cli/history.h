#pragma once

// The history of printouts from the command line: --history lists the records
// of the INI's patterns, --reprint finds the claimed file of one of them.

#include <string>

// Writes one record a line to standard output, newest first, tab-separated:
// ID, time, result, queued name, bytes, pages, printer, claimed file (empty
// once purged), PDF output. Returns the exit status.
int ListHistory();

// The claimed file of the record with this ID, to be printed again in place
// (it is never deleted). Empty, with a message on standard error, when there is
// no such record or its file is gone.
std::string ReprintSource(const std::string &id);
