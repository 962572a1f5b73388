#pragma once

// File access refused even to root, for the tests of what the program does
// when it is refused. Root passes every permission check, so plain chmod is
// not enough when the tests run as root.

#include <functional>
#include <string>
#include <vector>

// What a restricted child process reported.
struct ChildReport {
    bool ran = false;
    // Why it could not run, when it did not.
    std::string why;
    // The errno a refused write gives in the child: EACCES, or EROFS on a
    // read-only mount.
    int expectedErrno = 0;
    // What body returned.
    std::vector<std::string> facts;
};

// Runs body in a child process that cannot write into folder: the folder made
// read-only for a normal user; for root a read-only bind mount of it in a
// private mount namespace, or else the user nobody (who must be able to reach
// and read it).
ChildReport RunWithoutWriteAccess(const std::string &folder,
                                  const std::function<std::vector<std::string>()> &body);

// Runs body in a child process that the permission bits bind: for root the
// capabilities that override them are dropped, so a file of mode 0 cannot be
// read and a folder without write access cannot be changed.
ChildReport RunBoundByPermissions(const std::function<std::vector<std::string>()> &body);

// Makes a file impossible to delete even for root, within this process: the
// immutable attribute where the file system has it, else a read-only bind
// mount of its folder in a mount namespace of this process's own.
class Undeletable {
public:
    Undeletable(const std::string &file, const std::string &folder);
    ~Undeletable() { Undo(); }
    Undeletable(const Undeletable &) = delete;
    Undeletable &operator=(const Undeletable &) = delete;
    bool Works() const { return how_ != None; }
    void Undo();

private:
    bool SetImmutable(bool on);

    enum { None, Immutable, ReadOnlyMount } how_ = None;
    std::string file_;
    std::string folder_;
};
