#pragma once

// A small INI reader and writer with the semantics of the private-profile
// functions: sections and keys found without regard to letter case, blanks
// around a value dropped, unknown lines kept, a key replaced in place, file,
// section and key created on first write. Values are bytes.

#include <string>

// The value of key in section, at most 255 bytes; empty for a missing file,
// section or key.
std::string IniRead(const std::string &path, const std::string &section, const std::string &key);
// Writes key = value into section; the old file is replaced whole only once the
// new one is complete. Returns 0 or the errno of the failure.
int IniWrite(const std::string &path, const std::string &section, const std::string &key,
             const std::string &value);
