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
