#pragma once

// A name set off in a Slovak message: between the low and the high double
// quotation mark.

#include <QString>

inline QString Quoted(const QString &s) { return QChar(u'\u201E') + s + QChar(u'\u201C'); }
