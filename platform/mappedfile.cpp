/*
 * Maps a whole file read-only and private with mmap, and closes the descriptor right after, since
 * the mapping outlives it; the destructor unmaps only where a mapping was made.
 */
#include "platform/mappedfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MappedFile::MappedFile(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    // An empty file cannot be mapped, so it stays unmapped.
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
        ::close(fd);
        return;
    }
    void *mapped = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED)
        return;
    data_ = static_cast<const unsigned char *>(mapped);
    size_ = std::size_t(st.st_size);
}

MappedFile::~MappedFile()
{
    if (data_)
        ::munmap(const_cast<unsigned char *>(data_), size_);
}
