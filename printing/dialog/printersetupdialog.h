#pragma once

// The printer setup dialog of "Vlastnosti": Qt's printer dialog on the
// printer object's current printer. The built-in printer "PDF" is an entry of
// its own there (paper and orientation), so the dialog always opens on the
// printer the jobs go to.

#include <functional>

class PrinterList;
class QPrintDialog;
class QWidget;

// Shows the dialog modally over parent. Once the user confirms, the printer
// and options chosen there become the printer object's current ones; returns
// whether that happened. beforeShow, when given, sees the dialog just before
// it is shown (for tests).
bool RunPrinterSetupDialog(PrinterList &printer, QWidget *parent,
                           const std::function<void(QPrintDialog &)> &beforeShow = {});
