#pragma once

// A file held for the user's decision, named from outside the program (on
// velotyp-print's command line): a name in one of the watched folders, or a
// path to it. Nothing outside the watched folders is ever reached this way.

#include <QString>

#include <string>

struct HeldFile {
    std::string folder;     // the watched folder as its pattern spells it, with '/'
    std::string queuedName; // folder and the file's name, as the queue holds it
    int route = 0;          // the pattern that finds it, 1 … 5
};

enum class HeldLookup {
    Found,
    Escapes,    // the name leads out of the folder: "..", a link to another owner's file
    NotWatched, // no pattern finds it: another folder, or a name no mask matches
    Missing,    // no such file in the watched folder
    NotHeld,    // its route prints it without waiting (no Hold=1)
};

// Finds name: a bare file name is looked for in the patterns' folders in
// their order; a path is taken from the current folder and must lie directly
// in a watched folder (any spelling of it).
HeldLookup FindHeldFile(const std::string &name, HeldFile *file);

// Why name cannot be decided, in one Slovak sentence with the name first;
// empty for Found.
QString HeldLookupText(HeldLookup lookup, const std::string &name);
