#pragma once

// Real files for tests: a temporary folder inside the test run's own ($TMPDIR),
// and small helpers to write, date and read files in it.

#include <string>

// A temporary folder, removed with what is in it (made writable first, so a
// test may take its write access away).
class TempDir {
public:
    // prefix names the folder, as in velotyp-<prefix>-XXXXXX.
    explicit TempDir(const std::string &prefix = "test");
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &Path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }
    // Writes name in the folder and returns its path.
    std::string File(const std::string &name, const std::string &bytes) const;

private:
    std::string path_;
};

void WriteFile(const std::string &path, const std::string &bytes);
// Writes a file dated a minute back, so the poll tick takes it as finished.
void WriteOldFile(const std::string &path, const std::string &bytes);
void AgeFile(const std::string &path, int secondsAgo = 60);
std::string ReadWholeFile(const std::string &path);
// True also for a dangling link.
bool Exists(const std::string &path);
