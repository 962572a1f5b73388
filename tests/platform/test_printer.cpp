// Finding a printer by name in the printer list.

#include "platform/printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One row: a label shown on failure, the name looked up, and the expected index, -1 when none
// matches.
struct LookupCase {
    const char *what;
    QString name;
    int index;
};

TEST(IndexOfPrinter, TakesTheExactNameFirstThenIgnoresLetterCase)
{
    // Both "laser" and "Laser" are in the list, so an exact match must beat the first match that
    // ignores case: "Laser" gives 1, while "LASER" gives 0.
    const QStringList printers{u"laser"_s, u"Laser"_s, u"ihlova/draft"_s, u"PDF"_s};
    const LookupCase cases[] = {
        {"exact, though another differs only in case before it", u"Laser"_s, 1},
        {"exact", u"laser"_s, 0},
        {"case ignored: the first that matches", u"LASER"_s, 0},
        {"an instance, case ignored", u"IHLOVA/Draft"_s, 2},
        {"built-in printer, case ignored", u"pdf"_s, 3},
        {"missing", u"laser2"_s, -1},
        {"empty name", QString(), -1},
    };
    for (const LookupCase &c : cases)
        EXPECT_EQ(IndexOfPrinter(printers, c.name), c.index) << c.what;
    // An empty list gives -1.
    EXPECT_EQ(IndexOfPrinter({}, u"laser"_s), -1) << "empty list";
}

} // namespace
