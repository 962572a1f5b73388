// The sheet the preview asks the printer object for: the paper chosen for a
// printer, or its own, with the margins its jobs keep. Only the built-in PDF
// printer is asked; no print server is needed.

#include "app/printersheet.h"
#include "printing/printerchoices.h"
#include "printing/printerlist.h"
#include "tempdir.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(PrinterSheetTest, TheSheetIsThePaperItsJobsPrintOn)
{
    TempDir pdfs{"sheet"};
    PrinterList printer([&pdfs] { return QString::fromStdString(pdfs.Path()); });
    printer.SelectPdfPrinter();
    struct Case {
        const char *name;
        QString printer;
        bool letterChosen;
        QSize paper;
    } cases[] = {
        {"the built-in printer's own paper", u"PDF"_s, false, {595, 842}},
        {"the current printer by no name", QString(), false, {595, 842}},
        {"the paper chosen for it", u"PDF"_s, true, {612, 792}},
        {"a printer that is not there", u"nowhere"_s, true, {595, 842}},
    };
    for (const Case &c : cases) {
        if (c.letterChosen) {
            PrinterChoices letter;
            letter.hasLayout = true;
            letter.layout.paper = {612, 792};
            printer.ChooseForCurrent(letter);
        }
        const PageLayout sheet = PrinterSheetOf(printer, c.printer);
        EXPECT_EQ(sheet.paper, c.paper) << c.name;
        // Its jobs keep clear of the edges where printers cannot print.
        EXPECT_FALSE(sheet.margins.isNull()) << c.name;
        EXPECT_EQ(printer.PrinterName(), u"PDF"_s) << c.name;
    }
}

} // namespace
