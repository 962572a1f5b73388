/*
 * Builds the page setup for previewing a logged printout: the route its queued name maps to, and
 * the sheet of the printer it was printed on, or of the printer it would go to now.
 */
#include "app/keptsetup.h"

#include "service/historyformat.h"
#include "service/routing.h"
#include "settings/route.h"

PageSetup KeptPageSetup(const HistoryRecord &record, const QStringList &printers,
                        const QString &current, const SheetOfPrinter &sheetOf)
{
    PageSetup setup;
    const int number = RouteNumberOf(record.queuedName);
    setup.route = RouteOf(number);
    const QString printed = QString::fromUtf8(record.printer);
    // The logged printer is kept only when the route number is nonzero, the name is not blank and
    // it is still installed; otherwise PrinterOfFile picks the printer as it would for the file
    // now.
    const QString printer = number != 0 && !printed.isEmpty() && printers.contains(printed)
                                ? printed
                                : PrinterOfFile(record.queuedName, current);
    if (sheetOf)
        setup.sheet = sheetOf(printer);
    return setup;
}
