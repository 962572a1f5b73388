#pragma once

// Readable QStrings in test failures.

#include <QString>

#include <ostream>

void PrintTo(const QString &text, std::ostream *out);
