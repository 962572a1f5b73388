#pragma once

// The printer dialog's choices as CUPS job options, and those options shown
// in the dialog again.

#include <string>
#include <utility>
#include <vector>

class QPrinter;

// Name and value of each option, in the order they were first set.
using CupsOptions = std::vector<std::pair<std::string, std::string>>;

// True when the dialog chose another paper or orientation than the queue's
// own (defaults: a QPrinter left at the queue's defaults).
bool PaperDiffers(const QPrinter &chosen, const QPrinter &defaults);

// What was chosen in the dialog that differs from the queue's defaults (paper,
// copies with their collation, duplex, colour), then the job options of the
// dialog's own pages. Only those are sent, so the queue's settings hold for
// everything the user left alone.
CupsOptions OptionsFromDialog(const QPrinter &chosen, const QPrinter &defaults);

// Sets copies, collation, duplex and colour of printer from options, for the
// dialog to show what the jobs will be sent with.
void ShowOptionsInDialog(QPrinter &printer, const CupsOptions &options);
