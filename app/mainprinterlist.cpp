// The main window's printer list and its "Vlastnosti" button.

#include "app/velotypmain.h"

#include "platform/printer.h"
#include "settings/settings.h"

#include <QPushButton>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

void PrinterComboBox::showPopup()
{
    Q_EMIT dropDown();
    QComboBox::showPopup();
}

QStringList TfrmMain::PrinterNames() { return printer_.Printers(); }

bool TfrmMain::PrintsColour() { return printer_.PrintsColour(); }

void TfrmMain::FillPrinterList()
{
    const QStringList names = printer_.Printers();
    cbxPrnList->clear();
    cbxPrnList->addItems(names);
    // With no printer at all there is no current one to ask for.
    if (!names.isEmpty())
        cbxPrnList->setCurrentIndex(printer_.PrinterIndex());
    btnSetupPrn->setEnabled(cbxPrnList->count() > 0);
}

void TfrmMain::SelectPrinter(const QString &name)
{
    const QStringList names = printer_.Printers();
    const int found = IndexOfPrinter(names, name);
    QString current = name;
    if (!names.isEmpty()) {
        printer_.SetPrinterIndex(found);
        if (found < 0)
            current = names.value(printer_.PrinterIndex());
    }
    cbxPrnList->setCurrentIndex(cbxPrnList->findText(current, Qt::MatchFixedString));
    btnSetupPrn->setEnabled(cbxPrnList->count() > 0);
}

void TfrmMain::cbxPrnListDropDown()
{
    const QString remembered =
        cbxPrnList->currentIndex() >= 0 ? cbxPrnList->currentText() : QString();
    {
        const QSignalBlocker blocker(cbxPrnList);
        cbxPrnList->setUpdatesEnabled(false);
        cbxPrnList->clear();
        cbxPrnList->addItems(printer_.Printers());
        cbxPrnList->setUpdatesEnabled(true);
    }
    SelectPrinter(remembered);
}

void TfrmMain::cbxPrnListChange(int index)
{
    const QString picked = cbxPrnList->itemText(index);
    const std::string bytes = picked.toUtf8().toStdString();
    SettingEntry &entry = Setting(Key::Printer);
    if (bytes != entry.text) {
        entry.text = bytes;
        WriteEntry(entry, 1);
    }
    SelectPrinter(picked);
}

void TfrmMain::btnSetupPrnClick()
{
    if (!setupDialog_ || !setupDialog_(this))
        return;
    printer_.Refresh();
    // The list shows the printer the jobs now go to. The stored Printer entry
    // stays: a choice made in the dialog lasts until the program ends.
    const QStringList names = printer_.Printers();
    const int current = names.isEmpty() ? -1 : printer_.PrinterIndex();
    const QSignalBlocker blocker(cbxPrnList);
    cbxPrnList->clear();
    cbxPrnList->addItems(names);
    cbxPrnList->setCurrentIndex(current);
    btnSetupPrn->setEnabled(cbxPrnList->count() > 0);
}
