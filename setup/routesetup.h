#pragma once

// The routes of the settings dialog: each pattern's own printer and settings,
// kept in the INI file's sections [Path1] … [Path5].

#include <QString>
#include <QStringList>

class QWidget;
struct SettingsBlock;

// After the dialog moved, removed or added patterns: each route goes with its
// pattern (before: the settings as the dialog found them). A failed write is
// shown in a box.
void KeepRoutesWithPatterns(const SettingsBlock &before);

// "Vlastnosti cesty…": edits the route of pattern number (1 … 5) and writes
// what changed into the INI file at once. printers: the names to offer.
// Returns whether anything was written.
bool EditRoute(QWidget *owner, int number, const QStringList &printers);
