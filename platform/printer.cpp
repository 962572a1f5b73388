/*
 * Finds an installed printer by name, exact spelling first and then ignoring letter case, and lets
 * a job borrow it while the user's own position is kept for UseChosenPrinter to restore. The base
 * SendDocument refuses every format with a PlatformError naming the printer.
 */
#include "platform/printer.h"

#include "platform/platformerror.h"

using namespace Qt::StringLiterals;

int IndexOfPrinter(const QStringList &printers, const QString &name)
{
    const qsizetype exact = printers.indexOf(name);
    if (exact >= 0)
        return int(exact);
    for (qsizetype i = 0; i < printers.size(); ++i) {
        if (printers[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

bool Printer::UsePrinterNamed(const QString &name)
{
    const int index = IndexOfPrinter(Printers(), name);
    if (index < 0)
        return false;
    // Only the first borrow saves the user's position, so two borrows in a row still restore the
    // original choice.
    if (!borrowed_)
        chosenIndex_ = PrinterIndex();
    SetPrinterIndex(index);
    borrowed_ = true;
    return true;
}

void Printer::UseChosenPrinter()
{
    if (!borrowed_)
        return;
    borrowed_ = false;
    SetPrinterIndex(chosenIndex_);
}

void Printer::SendDocument(const QByteArray &, const QString &format)
{
    throw PlatformError(
        u"Tlačiareň %1 nevie tlačiť súbory typu %2."_s.arg(PrinterName(), format).toStdString());
}
