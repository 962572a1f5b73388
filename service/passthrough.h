#pragma once

// Files the printer reads itself: a route's files passed on unchanged (raw),
// and PDF files, which the print server renders (or the built-in "PDF" printer
// keeps as a copy). They are never read as text; the same rules hold as for a
// drawn job: the document goes out whole or not at all, and a file that
// changed while it was read is tried again.

#include "service/printjob.h"

#include <QString>

#include <string>

class Printer;

inline constexpr const char *kRawFormat = "application/vnd.cups-raw";
inline constexpr const char *kPdfFormat = "application/pdf";

// Whether the file begins as a PDF file does ("%PDF-").
bool IsPdfFile(const std::string &path);

// Sends the whole file as one document of the format to the printer's current
// printer, titled with the file's name. Returns the print result code as
// PrintFile does: kPrinted once the printer took it whole, kLocked (and the
// file's other open errors) when it cannot be opened, kChangedWhilePrinting
// when it changed while it was read, kPrintFailed with part->failure saying
// why when the printer refused it.
int PassFileThrough(Printer &printer, const std::string &fileName, const QString &format,
                    PrintedPart *part = nullptr);
