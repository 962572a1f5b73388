/*
 * Makes a uniquely named temporary folder that is removed with its contents on destruction, plus
 * helpers that write, backdate, read and check files by path. Failures to create, write or date a
 * file throw runtime_error, while the destructor ignores errors.
 */
#include "tempdir.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <time.h>

namespace fs = std::filesystem;

TempDir::TempDir(const std::string &prefix)
{
    // temp_directory_path() follows TMPDIR, which the test command points
    // into the run's own folder.
    std::string pattern = (fs::temp_directory_path() / ("velotyp-" + prefix + "-XXXXXX")).string();
    // mkdtemp fills in the XXXXXX in place in pattern's buffer, so afterwards pattern holds the
    // real path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Restoring owner permissions first lets remove_all empty a folder a test left at 0555.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

std::string TempDir::File(const std::string &name, const std::string &bytes) const
{
    const std::string path = *this / name;
    WriteFile(path, bytes);
    return path;
}

void WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    // Checked after close, so a failed final flush also throws.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void WriteOldFile(const std::string &path, const std::string &bytes)
{
    WriteFile(path, bytes);
    AgeFile(path);
}

void AgeFile(const std::string &path, int secondsAgo)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // The access time stays at now, and the modification time goes back secondsAgo; the default 60
    // dates it one minute before now.
    const timespec times[2] = {now, {now.tv_sec - secondsAgo, now.tv_nsec}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::runtime_error("cannot date " + path);
}

std::string ReadWholeFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string &path)
{
    struct stat st;
    // lstat does not follow the link, which is why a dangling one counts.
    return lstat(path.c_str(), &st) == 0;
}
