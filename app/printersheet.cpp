#include "app/printersheet.h"

#include "platform/platformerror.h"
#include "printing/printerchoices.h"
#include "printing/printerlist.h"

namespace {

// Puts the user's printer back on every way out.
struct ChosenPrinterBack {
    PrinterList &printer;
    ~ChosenPrinterBack()
    {
        try {
            printer.UseChosenPrinter();
        } catch (const std::exception &) {
            // Only while a document is open, which was checked before.
        }
    }
};

} // namespace

PageLayout PrinterSheetOf(PrinterList &printer, const QString &name)
{
    const PageLayout fallback = WithPrintableArea(PageLayout{});
    // The printer object does not change its printer while a document is
    // open.
    if (printer.Printing())
        return fallback;
    try {
        if (name.isEmpty() || name == printer.PrinterName())
            return printer.CurrentGeometry().layout;
        if (!printer.UsePrinterNamed(name))
            return fallback;
        const ChosenPrinterBack back{printer};
        return printer.CurrentGeometry().layout;
    } catch (const PlatformError &) {
        return fallback;
    }
}
