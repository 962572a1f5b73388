// The printer setup dialog of "Vlastnosti" on a private CUPS server: it opens
// on the printer the jobs go to, the built-in "PDF" included, and what the
// user confirms there becomes the current printer.

#include "printing/dialog/dialogpagelayout.h"
#include "printing/dialog/printersetup.h"
#include "printing/dialog/printersetupdialog.h"
#include "printing/printerlist.h"
#include "printingsupport.h"
#include "printto.h"
#include "skipexit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// What RunDialog records the moment the dialog is first shown, before act changes anything, so a
// test can compare the dialog's opening state with the outcome after it closes.
struct Seen {
    QString entry;      // the printer list's current entry when shown
    bool fileNameShown; // the row for an output file name
};

// Runs the dialog; act sees it shown and closes it.
bool RunDialog(PrinterList &printer, Seen *seen, const std::function<void(QPrintDialog &)> &act)
{
    // Returns whatever RunPrinterSetupDialog returns; the tests expect true after accept() and
    // false after reject(). The zero-delay shot runs only once the dialog's event loop is running,
    // so its widgets exist and are visible when they are looked up.
    return RunPrinterSetupDialog(printer, nullptr, [&](QPrintDialog &dialog) {
        QTimer::singleShot(0, &dialog, [&] {
            // The printer list and the file name row are found by their object names "printers"
            // and "filename" within the QPrintDialog.
            auto *list = dialog.findChild<QComboBox *>(u"printers"_s);
            auto *fileName = dialog.findChild<QLineEdit *>(u"filename"_s);
            ASSERT_NE(list, nullptr);
            ASSERT_NE(fileName, nullptr);
            *seen = {list->currentText(), fileName->isVisible()};
            act(dialog);
        });
    });
}

class PrinterSetupDialogTest : public ::testing::Test {
protected:
    // Adds a second capture queue, "druha", and makes "capture" the server's default, so a
    // PrinterList built without a choice starts on "capture".
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(
            TestServer::AddCaptureQueue(u"druha"_s, TestServer::Folder() + u"/jobs-druha"_s));
        // The first case below depends on this default: with no printer chosen, the dialog must
        // open on "capture".
        ASSERT_TRUE(TestServer::Admin(u"lpadmin"_s, {u"-d"_s, u"capture"_s}));
    }
};

TEST_F(PrinterSetupDialogTest, OpensOnTheCurrentPrinterThePdfPrinterIncluded)
{
    struct Case {
        const char *what;
        QString current; // empty: the default printer
        QString entry;
    };
    // The three kinds of starting point: the default queue left unchosen, a queue chosen by name,
    // and the built-in "PDF" entry that Printers() lists beside the CUPS queues.
    const Case cases[] = {
        {"the default queue", QString(), u"capture"_s},
        {"another queue", u"druha"_s, u"druha"_s},
        {"the built-in printer", u"PDF"_s, u"PDF"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PrinterList printer;
        // An empty current leaves the PrinterList on the server's default; the other cases pick
        // their entry by its place in Printers().
        if (!c.current.isEmpty())
            printer.SetPrinterIndex(int(printer.Printers().indexOf(c.current)));
        Seen seen;
        // Rejecting the dialog must leave the current printer as it was; the check after it
        // confirms this.
        EXPECT_FALSE(RunDialog(printer, &seen, [](QPrintDialog &dialog) { dialog.reject(); }));
        EXPECT_EQ(seen.entry, c.entry);
        // The built-in printer writes into its own folder: no file name to type.
        EXPECT_FALSE(seen.fileNameShown);
        // For the empty case the expected name is the default queue that SetUpTestSuite set,
        // "capture".
        EXPECT_EQ(printer.PrinterName(), c.current.isEmpty() ? u"capture"_s : c.current);
    }
}

TEST_F(PrinterSetupDialogTest, ConfirmingAnotherEntryMakesItCurrent)
{
    struct Case {
        const char *what;
        QString from;
        QString to;
    };
    // Together the cases switch both ways between a CUPS queue and the built-in printer, and also
    // from one queue to another.
    const Case cases[] = {
        {"a queue to the built-in printer", u"capture"_s, u"PDF"_s},
        {"the built-in printer to a queue", u"PDF"_s, u"druha"_s},
        {"a queue to another", u"druha"_s, u"capture"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PrinterList printer;
        printer.SetPrinterIndex(int(printer.Printers().indexOf(c.from)));
        Seen seen;
        const bool confirmed = RunDialog(printer, &seen, [&](QPrintDialog &dialog) {
            auto *list = dialog.findChild<QComboBox *>(u"printers"_s);
            // findText matches the entry's visible text, so the combo box's entries must read the
            // same as the names in Printers().
            list->setCurrentIndex(list->findText(c.to));
            dialog.accept();
        });
        EXPECT_TRUE(confirmed);
        // The entry was recorded before act switched it, so it must still be the starting printer.
        EXPECT_EQ(seen.entry, c.from);
        EXPECT_EQ(printer.PrinterName(), c.to);
        // IsPdfPrinter follows the confirmed entry: it is true only when the dialog was left on
        // "PDF".
        EXPECT_EQ(printer.IsPdfPrinter(), c.to == u"PDF"_s);
    }
}

TEST_F(PrinterSetupDialogTest, ThePdfPrintersPaperAndOrientationComeBackAsChosen)
{
    PrinterList printer;
    printer.SetPrinterIndex(int(printer.Printers().indexOf(u"PDF"_s)));
    // The paper and orientation are set on the QPrinter from Edit() and stored by Apply() before
    // the dialog opens; accepting the dialog must hand them back unchanged.
    PrinterSetup chosen(printer);
    QPrinter &setup = chosen.Edit();
    setup.setOutputFormat(QPrinter::PdfFormat);
    setup.setPageSize(QPageSize(QPageSize::A5));
    setup.setPageOrientation(QPageLayout::Landscape);
    chosen.Apply(setup);

    Seen seen;
    bool propertiesEnabled = false;
    EXPECT_TRUE(RunDialog(printer, &seen, [&](QPrintDialog &dialog) {
        auto *properties = dialog.findChild<QWidget *>(u"properties"_s);
        // The properties button must be present and enabled for the built-in printer as well, not
        // only for CUPS queues.
        propertiesEnabled = properties && properties->isEnabled();
        dialog.accept();
    }));
    EXPECT_EQ(seen.entry, u"PDF"_s);
    EXPECT_TRUE(propertiesEnabled);
    EXPECT_TRUE(printer.IsPdfPrinter());
    // The layout is read back through CurrentGeometry after the dialog closes: A5 in landscape
    // must survive the round trip through the dialog.
    const QPageLayout layout = ToQPageLayout(printer.CurrentGeometry().layout);
    EXPECT_EQ(layout.pageSize().id(), QPageSize::A5);
    EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
}

} // namespace

int main(int argc, char **argv)
{
    // The test server is attached before QApplication is built and detached only after all tests
    // have run; the folder PrivateTempDir names is removed at the end.
    TestServer::Attach();
    PrivateTempDir();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = WithSkips(RUN_ALL_TESTS());
    TestServer::Detach();
    QDir(PrivateTempDir()).removeRecursively();
    return result;
}
