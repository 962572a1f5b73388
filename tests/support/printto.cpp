#include "printto.h"

// Lets googletest print a QString, quoted, in its UTF-8 form.
void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
