#pragma once

// What the poll tick and velotyp-print never print: files that are not
// printouts. Printing them would feed paper with noise and then claim them as
// printed.
//
// A DOS printout is mostly text of its code page with the line ends (CR, LF,
// FF, SUB), the program's own control codes and the printer controls DOS
// programs send, and ESC sequences with their parameters and image data.
// Executables, archives, compressed data and random bytes are not.

#include <QString>

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// How many bytes from a file's start are judged.
inline constexpr std::size_t kJudgedBytes = 4096;

struct PrintoutVerdict {
    bool printout = true;
    QString why; // one line saying what the file is, when it is no printout
};

// Judges the first bytes of a file (at most kJudgedBytes count).
PrintoutVerdict JudgePrintout(std::string_view head);
// The same for a file; a file that cannot be read passes (the print job
// reports that).
PrintoutVerdict JudgePrintoutFile(const std::string &path);

bool LooksLikeText(const char *data, std::size_t size);
bool FileLooksLikeText(const std::string &path);

// A symbolic link is followed only when it and its target have the same owner,
// so a link cannot make a program running as root print another user's file.
// True for a file that is no link, or cannot be examined.
bool LinkMayBeFollowed(const std::string &path);

// The program's own files (its executables and its INI file) and the PDF
// printer's folder, by device and inode, so that no spelling of a path
// reaches them.
class OwnFiles {
public:
    void Add(const std::string &path);
    void AddFolder(const std::string &folder);
    bool IsOwnFile(const std::string &path) const;
    bool IsOwnFolder(const std::string &folder) const;

private:
    struct Id {
        dev_t device;
        ino_t inode;
    };
    static bool Contains(const std::vector<Id> &ids, const std::string &path);
    std::vector<Id> files_;
    std::vector<Id> folders_;
};
