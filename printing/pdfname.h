#pragma once

// File names the built-in printer "PDF" gives its files by a template: the
// words {name} (the print file's name without its extension), {date}
// (yyyy-MM-dd), {time} (HHmmss) and {n} (a number from 1) stand for their
// values, everything else stays as written.

#include <QDateTime>
#include <QString>

#include <functional>

// The file name for a job titled with the print file's path, ending in
// ".pdf". {n} takes the first number whose name taken() says is free; a name
// is never a path (a "/" becomes "_") nor hidden. An empty template gives
// PdfNameFor(title).
QString PdfNameFromTemplate(const QString &nameTemplate, const QString &title, const QDateTime &at,
                            const std::function<bool(const QString &)> &taken);
