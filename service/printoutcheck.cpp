#include "service/printoutcheck.h"

#include "engine/readers/escp.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kSniffBytes = 4096;

struct Signature {
    std::size_t at;
    std::string_view bytes;
};

using namespace std::string_view_literals;

// Executables and archives: none of them starts like text a program prints.
constexpr std::array kSignatures = {
    Signature{0, "\x7f"
                 "ELF"sv},
    Signature{0, "PK\x03\x04"sv},
    Signature{0, "\x1f\x8b"sv},
    Signature{0, "BZh"sv},
    Signature{0, "\xfd"
                 "7zXZ\0"sv},
    Signature{0, "\x28\xb5\x2f\xfd"sv},
    Signature{0, "7z\xbc\xaf\x27\x1c"sv},
    Signature{0, "Rar!\x1a\x07"sv},
    Signature{0, "!<arch>\n"sv},
    Signature{257, "ustar"sv},
};

bool StartsWith(const char *data, std::size_t size, const Signature &s)
{
    return size >= s.at + s.bytes.size()
           && std::memcmp(data + s.at, s.bytes.data(), s.bytes.size()) == 0;
}

} // namespace

bool LooksLikeText(const char *data, std::size_t size)
{
    size = std::min(size, kSniffBytes);
    for (const Signature &s : kSignatures)
        if (StartsWith(data, size, s))
            return false;
    // "MZ" alone opens many a payroll printout ("MZDY"); a DOS or Windows
    // executable's header holds NUL bytes right after it.
    const std::size_t header = std::min<std::size_t>(size, 64);
    if (header >= 2 && data[0] == 'M' && data[1] == 'Z' && std::memchr(data, 0, header))
        return false;
    // Bit images are mostly NUL bytes where a logo or a bar code is white:
    // in an ESC/P file only the NULs outside its commands count.
    const std::string_view head(data, size);
    const bool escp = LooksLikeEscp(head);
    // An ESC/P stream whose text would be mostly codes that print nothing
    // (a raster or language the reader does not follow) feeds garbage.
    if (escp && !EscpTextIsPrintable(head))
        return false;
    const std::size_t nuls =
        escp ? EscpTextNuls(head) : std::size_t(std::count(head.begin(), head.end(), '\0'));
    return nuls * 10 <= size;
}

bool FileLooksLikeText(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return true;
    char data[kSniffBytes];
    std::size_t size = 0;
    while (size < sizeof data) {
        const ssize_t n = ::read(fd, data + size, sizeof data - size);
        if (n <= 0)
            break;
        size += std::size_t(n);
    }
    ::close(fd);
    return LooksLikeText(data, size);
}

bool LinkMayBeFollowed(const std::string &path)
{
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return true;
    struct stat target;
    if (::stat(path.c_str(), &target) != 0)
        return true;
    return link.st_uid == target.st_uid;
}

void OwnFiles::Add(const std::string &path)
{
    struct stat st;
    if (!path.empty() && ::stat(path.c_str(), &st) == 0)
        files_.push_back({st.st_dev, st.st_ino});
}

void OwnFiles::AddFolder(const std::string &folder)
{
    struct stat st;
    if (!folder.empty() && ::stat(folder.c_str(), &st) == 0)
        folders_.push_back({st.st_dev, st.st_ino});
}

bool OwnFiles::Contains(const std::vector<Id> &ids, const std::string &path)
{
    if (ids.empty())
        return false;
    struct stat st;
    if (::stat(path.empty() ? "." : path.c_str(), &st) != 0)
        return false;
    return std::any_of(ids.begin(), ids.end(), [&](const Id &id) {
        return id.device == st.st_dev && id.inode == st.st_ino;
    });
}

bool OwnFiles::IsOwnFile(const std::string &path) const { return Contains(files_, path); }

bool OwnFiles::IsOwnFolder(const std::string &folder) const { return Contains(folders_, folder); }
