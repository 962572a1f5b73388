#pragma once

// Printed files that could not be claimed (a folder the program may not
// write, an immutable file): what was printed of each, so that the file is
// not queued again while it is unchanged, and only its new tail prints when
// it grows.

#include "service/printjob.h"

#include <string>
#include <unordered_map>

class PrintedFiles {
public:
    void Remember(const std::string &name, const PrintedPart &part);
    bool Knows(const std::string &name) const { return parts_.count(name) != 0; }
    // Whether the file at name, as it is now (now), holds nothing beyond what
    // was printed. A file that changed otherwise is forgotten and prints whole.
    bool NothingNew(const std::string &name, const FileIdentity &now);
    // What an earlier job printed of name, for the next job to go on after it;
    // nullptr when nothing is known.
    const PrintedPart *Printed(const std::string &name) const;
    void Forget(const std::string &name) { parts_.erase(name); }

private:
    std::unordered_map<std::string, PrintedPart> parts_;
};
