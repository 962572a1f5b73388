#pragma once

// What the poll tick never hands to the print job: files that are not
// printouts. Printing them would waste paper and then delete them.

#include <string>
#include <sys/types.h>
#include <vector>

// Whether the first bytes of a file can be a printout: not an executable or an
// archive, and at most 10% NUL bytes in its first 4 KB (in an ESC/P file, NULs
// outside its commands' parameters and bit-image data).
bool LooksLikeText(const char *data, std::size_t size);
// The same for a file; true when it cannot be read (the print job reports that).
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
