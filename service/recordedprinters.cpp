/*
 * Maps queued names to their own printers; since Set erases on empty, an empty result from For
 * means none is recorded.
 */
#include "service/recordedprinters.h"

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
