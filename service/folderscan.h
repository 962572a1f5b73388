#pragma once

// Finding print files: a path pattern is a folder followed by a file mask, and
// the mask matches names the way DOS and Windows programs expect.
//
// Names are bytes as the file system has them.

#include "platform/filestatus.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A pattern cut into its folder part (up to and including the last "/", empty
// for a mask alone) and its mask.
struct PathPattern {
    std::string folder;
    std::string mask;
};
PathPattern SplitPattern(const std::string &pattern);
// The same with the folder made absolute and clean, ending in '/': the same
// folder written two ways (relative and absolute, with "./" or "//") is one
// folder, whose files are queued once, under one name.
PathPattern AbsolutePattern(const std::string &pattern);

// A file mask matched without regard to letter case. "*" stands for any run of
// characters and "?" for one; as on Windows, "*.*" and "name.*" also match
// names without a dot, "*." matches names without an extension, and a "?"
// may stand for nothing at the end of a name or before a dot.
class FileMask {
public:
    explicit FileMask(std::string_view mask);
    bool Matches(std::string_view name) const;

    enum class Kind : unsigned char { Literal, Star, DosStar, DosQuestion, DosDot };
    struct Token {
        Kind kind;
        char32_t ch; // Literal: the character, case-folded
    };

private:
    std::vector<Token> bytes_;   // for plain ASCII names
    std::vector<Token> unicode_; // for names with bytes above 127
    bool asciiMask_ = true;
    bool suffixOnly_ = false; // a star followed by plain characters only
    std::u32string suffix_;   // those characters, case-folded
};

// A name found in a folder: a regular file, a link or of a kind the listing
// did not report (the caller must look at the last two to learn what they are).
struct FoundName {
    std::string name;
    EntryKind type;
};

// The names in folder (the current folder when empty) that match mask and may
// be print files: hidden names (a leading ".") and entries the file system
// reports as folders, FIFOs, sockets or devices are left out. They come in name
// order without regard to letter case, so the queue order does not depend on
// the file system's directory hashing. False when the folder cannot be read.
// between, when given, runs every few thousand names of a large folder.
bool ScanFolder(const std::string &folder, const FileMask &mask, std::vector<FoundName> *found,
                const std::function<void()> &between = {});

// Puts names in the order ScanFolder gives them: by name without regard to
// ASCII letter case, then by the bytes. between, when given, runs every few
// thousand names.
void SortIgnoringCase(std::vector<FoundName> *found, const std::function<void()> &between = {});
