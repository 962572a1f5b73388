#pragma once

// Escape sequences of laser printer files. After ESC comes either one
// character (ESC E) or a parameterized character, an optional group
// character and one or more value-and-letter pairs: ESC & l 1o 2A holds two
// commands of the group "&l", a lower-case letter joining it to the next.

#include "engine/readers/pclinput.h"

#include <functional>

struct PclCommand {
    char parameterized = 0; // '&', '(', '*' ...; 0 for a two-character escape
    char group = 0;         // 'l', 's', 'a' ...; 0 when the sequence has none
    char letter = 0;        // the command's letter in upper case
    double value = 0;       // 0 when no value was given
    bool relative = false;  // the value carried a sign
    bool hasValue = false;

    // The value rounded to the nearest integer.
    int Int() const;
};

// Reads one escape sequence from in, its ESC already taken, and hands each of
// its commands to each in order. A command followed by binary data (a count
// of bytes) finds the data next in in and takes it there. A byte that cannot
// belong to the sequence ends it and is left in in.
void ReadPclEscape(PclInput &in, const std::function<void(const PclCommand &)> &each);
