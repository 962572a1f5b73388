#pragma once

// The texts of the status line (the caption of the queue's group box) while
// the poll tick runs and after it.

#include <QString>

#include <string>

// "Prehľadávam PATTERN...": while a pattern's folder is scanned.
QString ScanningCaption(const std::string &pattern);
// "Tlačím "NAME"": while a file prints.
QString PrintingCaption(const std::string &name);
// After a tick: the queued files, how many more or fewer than before it, the
// time, and where the last printout went and why the queue waits, when known.
QString TickCaption(int files, int change, const QString &output, const QString &wait);
// The first tick's caption with the sentence on the INI file in use added,
// which also goes to stderr when nobody watches the window.
QString WithIniNote(const QString &caption);
