#pragma once

// velotyp-print's command line: what it asks for, read from the arguments.

#include "settings/route.h"

#include <QString>

#include <map>
#include <string>
#include <vector>

// The exit status is the print result for kPrinted, kPrintFailed, kMissing
// and kLocked. Any other result (an error code of the system, possibly above
// 255) becomes kExitOther, never a wrapped value.
inline constexpr int kExitOther = 3;

extern const char kUsage[];

struct Options {
    std::string ini;
    std::string printer;
    std::string pdf;
    bool help = false;
    bool history = false;
    bool force = false; // prints files that are no printouts too
    bool raw = false;   // passes the files on unchanged
    int route = 0;      // the route whose settings apply; 0 the global ones
    // Settings given on the command line, by entry, as the INI file writes
    // them; they take the place of the route's.
    std::map<SettingId, std::string> settings;
    std::string reprint;
    // A file its route holds, to print (release) or to delete unprinted.
    std::string release;
    std::string discard;
    std::vector<std::string> files;
};

// Arguments are taken as bytes: file names need not be valid text. False
// with *error set for arguments that make no sense.
bool ParseArguments(int argc, char **argv, Options *options, QString *error);

// The settings a job of options prints with: the route's, with those of the
// command line laid over them.
Route RouteFor(const Options &options);
