#pragma once

// File names are bytes as the file system has them; what the user sees is
// those bytes decoded the way the system decodes names (the locale's
// encoding), and what the user types is encoded back the same way.

#include <QString>

#include <string>
#include <string_view>

// The hidden folder beside queued files where claimed files are kept.
inline constexpr char kClaimFolder[] = ".velotyp";

// The name as shown.
QString ShownName(std::string_view bytes);
// The bytes of a name shown or typed.
std::string NameBytes(const QString &shown);
