#include "service/recordedprinters.h"

#include "platform/printer.h"

#include <exception>

void RecordedPrinters::Set(const std::string &name, const QString &printer)
{
    if (printer.isEmpty())
        printers_.erase(name);
    else
        printers_[name] = printer;
}

QString RecordedPrinters::For(const std::string &name) const
{
    const auto found = printers_.find(name);
    return found == printers_.end() ? QString() : found->second;
}

ScopedPrinter::ScopedPrinter(Printer &printer, const QString &name) : printer_(printer)
{
    if (name.isEmpty())
        return;
    const int index = IndexOfPrinter(printer_.Printers(), name);
    if (index < 0)
        return;
    before_ = printer_.PrinterIndex();
    if (index == before_)
        return;
    printer_.SetPrinterIndex(index);
    switched_ = true;
}

ScopedPrinter::~ScopedPrinter()
{
    if (!switched_)
        return;
    // Only an open document refuses the change, and the job has ended by now;
    // should it refuse all the same, the next job shows the printer it uses.
    try {
        printer_.SetPrinterIndex(before_);
    } catch (const std::exception &) {
    }
}
