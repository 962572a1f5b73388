#pragma once

// A small INI reader and writer with the semantics of the private-profile
// functions: sections and keys found without regard to letter case, blanks
// around a value dropped, unknown lines kept, a key replaced in place, file,
// section and key created on first write. Values are bytes.

#include <string>

// Most bytes a value holds: a read returns no more (longer values are cut),
// and the settings table keeps no more.
inline constexpr std::size_t kValueRoom = 255;

// The value of key in section, at most 255 bytes; empty for a missing file,
// section or key.
std::string IniRead(const std::string &path, const std::string &section, const std::string &key);
// Writes key = value into section; the old file is replaced whole only once the
// new one is complete. Returns 0 or the errno of the failure.
int IniWrite(const std::string &path, const std::string &section, const std::string &key,
             const std::string &value);

// The contents of an INI file read once, for many look-ups in a row. A file
// that cannot be read behaves as an empty one.
class IniSnapshot {
public:
    explicit IniSnapshot(const std::string &path);
    const std::string &Path() const { return path_; }
    // As IniRead, from the contents read at construction.
    std::string Read(const std::string &section, const std::string &key) const;

private:
    std::string path_;
    std::string content_;
};
