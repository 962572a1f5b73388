#pragma once

// The printer setup dialog's side of the printer object: the QPrinter the
// dialog edits and the choices taken back from it. Kept apart from the printer
// object so that only programs with the dialog link QtPrintSupport.

#include <QtGlobal>

#include <memory>

class PrinterList;
class QPrinter;

class PrinterSetup {
public:
    explicit PrinterSetup(PrinterList &printers);
    ~PrinterSetup();
    Q_DISABLE_COPY_MOVE(PrinterSetup)

    // A QPrinter set to the current printer with the choices applied before,
    // for QPrintDialog to edit. It lives until the next Edit().
    QPrinter &Edit();
    // Once the user confirms: makes the printer chosen in printer current and
    // its choices (copies, duplex, paper size and orientation, colour and the
    // dialog's further job options) travel with its following jobs. Choosing
    // output to a PDF file selects "PDF", which takes the paper size and
    // orientation only. The printer object is refreshed. Raises PlatformError
    // while a document is open or when the printer chosen is not in the list.
    void Apply(const QPrinter &printer);

private:
    PrinterList &printers_;
    std::unique_ptr<QPrinter> printer_;
};
