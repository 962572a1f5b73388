/*
 * Turns the printer list's current printer and its saved choices into a QPrinter for QPrintDialog
 * to edit, then turns the edited QPrinter back into PrinterChoices for the printer picked there.
 * Edit() comes first: the QPrinter it returns is owned here until the next Edit(), and
 * RunPrinterSetupDialog hands that same object to Apply().
 */
#include "printing/dialog/printersetup.h"

#include "platform/platformerror.h"
#include "printing/cupsoptions.h"
#include "printing/dialog/dialogpagelayout.h"
#include "printing/printerlist.h"
#include "printing/quoted.h"

#include <QPrinter>

using namespace Qt::StringLiterals;

namespace {

// Marked noreturn so callers can fail out of a branch without a return value after it.
[[noreturn]] void Fail(const QString &message) { throw PlatformError(message.toStdString()); }

} // namespace

PrinterSetup::PrinterSetup(PrinterList &printers) : printers_(printers) {}

PrinterSetup::~PrinterSetup() = default;

QPrinter &PrinterSetup::Edit()
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (printers_.IsPdfPrinter()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        // PDF output has no queue to take paper defaults from, so the current geometry's layout
        // sets the page.
        printer->setPageLayout(ToQPageLayout(printers_.CurrentGeometry().layout));
    } else {
        printer->setPrinterName(printers_.PrinterName());
    }
    // Saved choices override the queue's defaults in the dialog; null means none were applied
    // before.
    if (const PrinterChoices *choices = printers_.CurrentChoices()) {
        if (choices->hasLayout)
            printer->setPageLayout(ToQPageLayout(choices->layout));
        ShowOptionsInDialog(*printer, choices->options);
    }
    printer_ = std::move(printer);
    return *printer_;
}

void PrinterSetup::Apply(const QPrinter &chosen)
{
    // Refused while a job runs, so that job's printer cannot change under it.
    if (printers_.Printing())
        Fail(u"Počas tlače sa tlačiareň nedá zmeniť."_s);
    PrinterChoices choices;
    if (chosen.outputFormat() == QPrinter::PdfFormat) {
        // A PDF has no unprintable margins: only paper and orientation count.
        choices.hasLayout = true;
        choices.layout = FromQPageLayout(chosen.pageLayout());
        choices.layout.margins = QMarginsF();
        printers_.SelectPdfPrinter();
    } else {
        // Refreshed first so that a queue added since the list was last read can be found.
        printers_.Refresh();
        const QStringList queues = printers_.QueueNames();
        const QString wanted = chosen.printerName();
        const int index = IndexOfPrinter(queues, wanted);
        if (index < 0)
            Fail(u"Tlačiareň %1 nie je v zozname tlačiarní."_s.arg(Quoted(wanted)));
        // The name stored and selected is the list's entry, not the dialog's string.
        const QString &found = queues[index];

        // A fresh QPrinter on the same queue holds that queue's defaults; the layout is stored
        // only when the dialog's paper differs from them.
        QPrinter defaults(QPrinter::HighResolution);
        defaults.setPrinterName(found);
        if (PaperDiffers(chosen, defaults)) {
            choices.hasLayout = true;
            choices.layout = FromQPageLayout(chosen.pageLayout());
        }
        choices.options = OptionsFromDialog(chosen, defaults);
        printers_.SelectQueue(found);
    }
    // Stored after the selection above, so the choices attach to the printer just selected.
    printers_.ChooseForCurrent(choices);
    printers_.Refresh();
}
