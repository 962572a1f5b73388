#pragma once

// The program's command line. The program takes no arguments beyond the help
// and the version: anything else is refused rather than taken for a start,
// as a start claims and prints every printout in the current folder.

#include <QString>

enum class StartRequest { Run, Help, Version, Error };

struct CommandLine {
    StartRequest request = StartRequest::Run;
    QString error; // for Error: what was wrong, in Slovak
};

// Reads argv as the shell passed it, before the application object takes
// any of it.
CommandLine ReadCommandLine(int argc, const char *const *argv);

// The text of --help and of --version, each ending in a new line.
QString UsageText();
QString VersionText();
