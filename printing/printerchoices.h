#pragma once

// What the printer setup dialog chose for one printer, and the sheet and
// resolution a printer's jobs are drawn at.

#include "platform/pagelayout.h"
#include "printing/cupsoptions.h"

// The choices of "Vlastnosti" for one printer: the paper and orientation where
// they differ from the printer's own, and the job options sent with each job.
struct PrinterChoices {
    bool hasLayout = false;
    PageLayout layout;
    CupsOptions options;
};

// Resolution and page layout of a printer's sheets; the layout's margins
// bound the printable area.
struct PrinterGeometry {
    int dpi = 600;
    PageLayout layout;
    // False for a printer that says it prints black only.
    bool colour = true;
};

// The layout whose paint rectangle is the printable area: a layout without
// margins gets the usual office printer's 1/6 inch on every side, so margins
// of 0 in the settings never put text where a printer cannot print it.
PageLayout WithPrintableArea(PageLayout layout);
