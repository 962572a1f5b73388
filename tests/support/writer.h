#pragma once

// Another process that holds a file open for writing until it is released or
// destroyed: what a program still writing its printout looks like.

#include <string>
#include <sys/types.h>

class Writer {
public:
    // Throws when the other process cannot open the file.
    explicit Writer(const std::string &path);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    void Release();

private:
    pid_t pid_ = -1;
    int release_ = -1;
};

// A producer in a process of its own that has written bytes to path (made when
// missing) and holds it open until released or destroyed. As otherUser the user
// nobody owns the file and writes it: a read lease on it is then refused to a
// process without the capability to lease any file.
class Producer {
public:
    Producer(const std::string &path, const std::string &bytes, bool otherUser);
    ~Producer() { Release(); }
    Producer(const Producer &) = delete;
    Producer &operator=(const Producer &) = delete;
    bool Ok() const { return ok_; }
    void Release();

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool ok_ = false;
};

// Drops the capability to lease other users' files from this process while
// it lives, as a program not run by root lacks it.
class NoLeaseCapability {
public:
    NoLeaseCapability();
    ~NoLeaseCapability();
    NoLeaseCapability(const NoLeaseCapability &) = delete;
    NoLeaseCapability &operator=(const NoLeaseCapability &) = delete;

private:
    bool dropped_ = false;
};
