#pragma once

// The sheet a printer's jobs are drawn on, asked of the printer object for
// the preview: the paper (A4, Letter...), its orientation and the margins the
// printer cannot print in, as a job on that printer lays them out.

#include "platform/pagelayout.h"

#include <QString>

class PrinterList;

// The sheet of the printer called name (empty: the current one). While a job
// holds the printer object, or for a printer that is not there, the sheet of
// the built-in printer's default paper.
PageLayout PrinterSheetOf(PrinterList &printer, const QString &name);
