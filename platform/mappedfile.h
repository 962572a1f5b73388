#pragma once

// A file mapped read-only into memory, for reading large files in place (font
// faces) without copying them.

#include <cstddef>
#include <string>

class MappedFile {
public:
    // Maps the whole file at path; an empty mapping when it cannot be opened or
    // mapped, or when it is empty.
    explicit MappedFile(const std::string &path);
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    const unsigned char *Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    const unsigned char *data_ = nullptr;
    std::size_t size_ = 0;
};
