#pragma once

// Which path patterns may be polled at all. A pattern on a system folder, or
// one that takes every file of the user's home folder, would print and then
// delete files that were never printouts.

#include <string>

// Why a pattern is refused; empty when it may be polled. folder is the
// pattern's folder made absolute (links and ".." resolved where it exists),
// home the user's home folder (empty: none).
std::string PatternRefusal(const std::string &pattern, const std::string &currentFolder,
                           const std::string &home);
// The same for the process's current folder and $HOME.
std::string PatternRefusal(const std::string &pattern);
