#include "platform/printer.h"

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
