#pragma once

// Why a queued file cannot be printed yet. The poll tick passes such a file
// over, keeps its row and place, and says why in the status line.

#include <QString>

#include <string>

enum class WaitReason {
    None,        // may be printed now
    Changing,    // changed within the last two seconds
    Writing,     // another program holds it open for writing
    Refused,     // the program may not read it
    Failed,      // its last job failed; it is tried again after a pause
    Unclaimable, // its folder cannot take it out of the queue once printed
    JobUnknown,  // a run killed while handing its job over left it, and the
                 // print server cannot be asked yet whether it took the job
};

// Looks at the file without keeping it open. Anything else that goes wrong is
// None: the print job then reports it as it always does.
WaitReason WhyWaiting(const std::string &path);

// The status text for a waiting file, "Čaká: NAME ...", with the file's name
// only (the folder is in the queue).
QString WaitText(const std::string &path, WaitReason reason);
