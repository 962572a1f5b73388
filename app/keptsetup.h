#pragma once

// What the preview of a kept printout lays it out with: the settings of the
// pattern that printed it, on the sheet of the printer it went to.

#include "app/pagerender.h"

#include <QString>
#include <QStringList>

#include <functional>

struct HistoryRecord;

// The sheet of the printer called name.
using SheetOfPrinter = std::function<PageLayout(const QString &name)>;

// The route of the pattern that finds the record's queued name, and the sheet
// of the printer the record names while printers still has it. When no
// pattern finds the name any more, or its printer is gone, the current
// settings: the common ones, and the printer the file would print on now
// (current names the user's printer). Without sheetOf, the default sheet.
PageSetup KeptPageSetup(const HistoryRecord &record, const QStringList &printers,
                        const QString &current, const SheetOfPrinter &sheetOf);
