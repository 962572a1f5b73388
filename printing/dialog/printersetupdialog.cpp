#include "printing/dialog/printersetupdialog.h"

#include "printing/dialog/printersetup.h"
#include "printing/printerlist.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Qt offers output to a PDF file as the last entry of its printer list, with a
// file name to type. The built-in printer writes into its own folder: the
// entry takes its name and the file name row goes. On confirming, Qt checks
// that the file can be written (and asks before overwriting one), so the
// hidden name lies in a private folder, where nothing stays. Done when the
// dialog is shown, as Qt adds that entry and its default name only then.
class BuiltinEntry : public QObject {
public:
    BuiltinEntry(const QString &scratchFile, bool current)
        : scratchFile_(scratchFile), current_(current)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *name = watched->findChild<QLineEdit *>(u"filename"_s))
                name->setText(scratchFile_);
            if (auto *list = watched->findChild<QComboBox *>(u"printers"_s);
                list && list->count() > 0) {
                list->setItemText(list->count() - 1, PdfPrinter::Name());
                if (current_)
                    list->setCurrentIndex(list->count() - 1);
            }
            for (const QString &name : {u"lOutput"_s, u"filename"_s, u"fileBrowser"_s}) {
                if (auto *widget = watched->findChild<QWidget *>(name))
                    widget->hide();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString scratchFile_;
    bool current_;
};

} // namespace

bool RunPrinterSetupDialog(PrinterList &printer, QWidget *parent,
                           const std::function<void(QPrintDialog &)> &beforeShow)
{
    PrinterSetup printerSetup(printer);
    QPrinter &setup = printerSetup.Edit();
    QTemporaryDir scratch;
    const QString scratchFile = scratch.filePath(PdfPrinter::Name() + u".pdf"_s);

    QPrintDialog dlgPrinterSetup(&setup, parent);
    dlgPrinterSetup.setObjectName(u"dlgPrinterSetup"_s);
    dlgPrinterSetup.setOption(QAbstractPrintDialog::PrintSelection, false);
    dlgPrinterSetup.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dlgPrinterSetup.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    BuiltinEntry builtin(scratchFile, printer.IsPdfPrinter());
    dlgPrinterSetup.installEventFilter(&builtin);
    if (beforeShow)
        beforeShow(dlgPrinterSetup);
    if (dlgPrinterSetup.exec() != QDialog::Accepted)
        return false;
    printerSetup.Apply(setup);
    return true;
}
