#pragma once

// Printed files that could not be claimed (a folder the program may not
// write, another user's file in a sticky folder, an immutable file): what was
// printed of each, so that the file is not queued again while it is
// unchanged, and only its new tail prints when it grows.
//
// The memory is kept on disk too, in the hidden folder beside the files, so
// that a restart does not print them again. It only ever holds files that are
// still there unchanged, and at most kMaxPerFolder of them per folder.

#include "service/printjob.h"

#include <string>
#include <unordered_map>

class PrintedFiles {
public:
    // Takes in what an earlier run remembered of the files in folder (spelled
    // ending in "/"); a file since removed or replaced is forgotten.
    void Load(const std::string &folder);
    void Remember(const std::string &name, const PrintedPart &part);
    bool Knows(const std::string &name) const { return parts_.count(name) != 0; }
    // Whether the file at name, as it is now (now), holds nothing beyond what
    // was printed. A file that changed otherwise is forgotten and prints whole.
    bool NothingNew(const std::string &name, const FileIdentity &now);
    // What an earlier job printed of name, for the next job to go on after it;
    // nullptr when nothing is known.
    const PrintedPart *Printed(const std::string &name) const;
    void Forget(const std::string &name);

    // Beyond this many in one folder, the ones remembered longest ago are
    // forgotten on disk (and would print again after a restart).
    static constexpr std::size_t kMaxPerFolder = 1000;

private:
    struct Kept {
        PrintedPart part;
        unsigned long long order = 0; // when it was remembered, counting up
    };
    // Writes what is remembered of the files in name's folder.
    void Save(const std::string &name) const;

    std::unordered_map<std::string, Kept> parts_;
    unsigned long long nextOrder_ = 0;
};

// The file that keeps the memory in a hidden folder: a dot name, which the
// claim and the purge never take for a claimed file.
std::string PrintedFilesPath(const std::string &hiddenFolder);
