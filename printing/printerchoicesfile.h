#pragma once

// The printer setup dialog's choices kept across starts: a small file beside
// the INI file, a section per printer.

#include "printing/printerchoices.h"

#include <QString>

#include <map>

using ChoicesByPrinter = std::map<QString, PrinterChoices>;

// The file beside iniPath: its name with "-tlaciarne" before the extension.
QString PrinterChoicesPath(const QString &iniPath);

// The choices in the file at path; none when it is missing. Lines it does
// not understand are skipped, so a damaged file loses only what it damaged.
ChoicesByPrinter ReadPrinterChoices(const QString &path);
// Writes choices to path as a whole, through a temporary file renamed over
// the old one. False with *error set on failure.
bool WritePrinterChoices(const QString &path, const ChoicesByPrinter &choices, QString *error);
