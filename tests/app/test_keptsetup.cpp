// The layout of a kept printout's preview: the settings of the pattern that
// printed it on the sheet of the printer it went to, and the current ones
// once either is gone.

#include "app/keptsetup.h"
#include "service/historyformat.h"
#include "settings/settings.h"
#include "tempdir.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The INI file routes *.prn through the common settings (a4, 895) and *.lp2 through Path2, which
// overrides the printer with letter and the code page with 852.
TEST(KeptSetupTest, ThePatternAndPrinterThatPrintedItLayItOut)
{
    TempDir dir{"kept"};
    ResetSettings();
    Settings().iniPath =
        dir.File("velotyp.ini", "[Path]\nPath1=" + dir / "*.prn" + "\nPath2=" + dir / "*.lp2"
                                    + "\n[System]\nPrinter=a4\nCodepage=895\n"
                                      "[Path2]\nPrinter=letter\nCodepage=852\n");
    LoadSettings();
    // "old" is not in this list, so a record printed on it falls back to what its route says now.
    const QStringList printers = {u"a4"_s, u"letter"_s, u"laser"_s};
    struct Case {
        const char *name;
        std::string queued;
        std::string printer;
        QString sheetOf;
        int route;
        std::string codepage;
    } cases[] = {
        {"a route's printout on the route's printer", dir / "b.lp2", "letter", u"letter"_s, 2,
         "852"},
        {"the printer it went to, not the route's now", dir / "b.lp2", "laser", u"laser"_s, 2,
         "852"},
        {"a printer that is gone: the route's now", dir / "b.lp2", "old", u"letter"_s, 2, "852"},
        {"a pattern that is gone: the current settings", dir / "c.doc", "laser", u"a4"_s, 0, "895"},
        {"the common settings' printout", dir / "a.prn", "a4", u"a4"_s, 1, "895"},
    };
    for (const Case &c : cases) {
        HistoryRecord record;
        record.queuedName = c.queued;
        record.printer = c.printer;
        QString asked;
        const PageSetup setup =
            KeptPageSetup(record, printers, u"a4"_s, [&asked](const QString &name) {
                asked = name;
                PageLayout sheet;
                if (name == u"letter"_s)
                    sheet.paper = {612, 792};
                return sheet;
            });
        EXPECT_EQ(asked, c.sheetOf) << c.name;
        // Every printer except "letter" gets the default layout's paper.
        EXPECT_EQ(setup.sheet.paper,
                  c.sheetOf == u"letter"_s ? QSize(612, 792) : PageLayout{}.paper)
            << c.name;
        ASSERT_TRUE(setup.route.has_value()) << c.name;
        // Route 0 is a file matching no pattern; it still gets the common settings, as its code
        // page 895 shows.
        EXPECT_EQ(setup.route->number, c.route) << c.name;
        EXPECT_EQ((*setup.route)[Key::Codepage].text, c.codepage) << c.name;
    }
    // Reset so this INI path does not reach later tests.
    ResetSettings();
}

} // namespace
