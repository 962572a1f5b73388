/*
 * The settings dialog and the call that runs it: btnSetupClick copies the settings block aside,
 * opens TfrmSetup, and by the dialog's result saves, applies or puts the copy back. The dialog
 * edits the program's setting entries in place, and the font slots of the shared preview document
 * as its working copy of the font table. LoadControls fills the controls from the entries, each
 * change handler writes its entry at once and redraws the preview, and btnSaveClick copies the
 * font slots and the remaining boxes into the entries. Row r of the path list stands for path
 * entry r; loading, adding, editing and removing keep that match.
 */
#include "setup/printsetup.h"

#include "codepages/codepage.h"
#include "engine/printdoc.h"
#include "paint/paintercanvas.h"
#include "platform/messages.h"
#include "settings/settings.h"
#include "setup/previewsamples.h"
#include "setup/routesetup.h"
#include "setup/setupdialogs.h"
#include "setup/setupfields.h"
#include "setup/setuppaths.h"
#include "setup/setupwidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTableWidget>

#include <algorithm>
#include <exception>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// [System] EscpPins by the position of its choice: automatic, 9, 24.
constexpr int32_t kPinsChoices[] = {0, 9, 24};

} // namespace

void btnSetupClick(QWidget *owner, SetupHost &host)
{
    // Taken before the dialog loads, so that Zrušiť also undoes what loading
    // changes (the path entries moved to the front).
    const SettingsBlock snapshot = Settings();

    // Clears the host's open flag on every way out of this function, including an exception from
    // exec or SaveSettings; it is declared before the flag is set.
    struct LowerSetupOpen {
        SetupHost &host;
        ~LowerSetupOpen() { host.SetSetupOpen(false); }
    } lowerSetupOpen{host};
    // A printer that cannot be asked is taken to print what it is sent.
    bool colour = true;
    try {
        colour = host.PrintsColour();
    } catch (const std::exception &) {
    }
    QPointer<TfrmSetup> dialog = new TfrmSetup(owner, colour);
    // Captures host by reference; the dialog is deleted before this function returns, so host
    // outlives every call.
    dialog->printerNames = [&host] { return host.PrinterNames(); };
    host.SetSetupOpen(true);

    const int result = dialog->exec();
    // Save and Apply differ only in writing the INI file; both keep the in-memory changes, routes,
    // timer and tray icon. Cancel restores the snapshot whole, undoing the path reordering as
    // well. Any other result keeps what the dialog changed.
    switch (result) {
    case kSetupSave:
        SaveSettings();
        KeepRoutesWithPatterns(snapshot);
        host.StartPollTimer(Setting(Key::Timer).number);
        host.ShowTrayIcon(Setting(Key::TrayIcon).number != 0);
        break;
    case kSetupApply:
        KeepRoutesWithPatterns(snapshot);
        host.StartPollTimer(Setting(Key::Timer).number);
        host.ShowTrayIcon(Setting(Key::TrayIcon).number != 0);
        break;
    case kSetupCancel:
        Settings() = snapshot;
        break;
    default:
        break;
    }
    delete dialog; // null when the owner took it along
}

TfrmSetup::TfrmSetup(QWidget *owner, bool colour) : QDialog(owner)
{
    bitmap_ = std::make_unique<ImageBitmap>(logicalDpiY());
    bitmap_->SetColour(colour);
    CreateControls();
    LoadControls();
}

TfrmSetup::~TfrmSetup()
{
    // The preview document outlives the dialog; its canvas goes with the bitmap.
    PreviewDoc().canvas = nullptr;
}

// Escape and the window's close button end with kSetupCancel too, so btnSetupClick restores the
// snapshot for them.
void TfrmSetup::reject() { done(kSetupCancel); }

void TfrmSetup::LoadControls()
{
    sagridFont->setHorizontalHeaderLabels({u"Štýl písma"_s, u"Font"_s});
    sagridFont->setColumnWidth(1, sagridFont->width() - sagridFont->columnWidth(0) - 1);

    // Row r of the path list is path entry r: the non-empty entries move to
    // the front, in their order, and the list shows them.
    sagridPath->setColumnWidth(0, sagridPath->width() - 1);
    // Example: entries "", "A", "", "B", "" become "A", "B", "", "", "" and rows is 2. When i
    // equals rows the text is cleared and then given back to the same entry.
    int rows = 0;
    for (int i = 0; i < kPathCount; ++i) {
        std::string text = PathEntry(i).text;
        if (text.empty())
            continue;
        PathEntry(i).text.clear();
        PathEntry(rows).text = std::move(text);
        ++rows;
    }
    // At least one row, so an empty list still shows a single empty row; btnAddClick fills that
    // row instead of adding one.
    sagridPath->setRowCount(std::max(rows, 1));
    for (int r = 0; r < rows; ++r)
        SetCell(sagridPath, r, 0, QFile::decodeName(QByteArray::fromStdString(PathEntry(r).text)));
    sagridPath->setCurrentCell(0, 0);

    // Any code page number other than Kamenicky or Latin2 selects the ANSI button.
    const auto codePage = CodePage(Setting(Key::Codepage).number);
    (codePage == CodePage::Kamenicky ? rbCPKamen
     : codePage == CodePage::Latin2  ? rbCPLatin2
                                     : rbCPAnsi)
        ->setChecked(true);

    (Setting(Key::Stretch).number != 0 ? rbModeStretch : rbModeFont)->setChecked(true);
    // Syncs Stretch, the preview document's mode and the graphic-only boxes with the button just
    // checked.
    rbModeStretchClick();

    edInterval->setText(QString::number(Setting(Key::Timer).number));
    cbtMinimize->setChecked(Setting(Key::Minimize).number != 0);
    cbtTrayIcon->setChecked(Setting(Key::TrayIcon).number != 0);

    // findText gives -1 for a LineSize not in the list, leaving no item selected.
    cblLineSize->setCurrentIndex(
        cblLineSize->findText(QString::number(Setting(Key::LineSize).number)));
    const int32_t condens = Setting(Key::Condens17).number;
    cblCondens17->setCurrentIndex(condens >= 0 && condens < cblCondens17->count() ? condens : -1);
    const int32_t escp = Setting(Key::Escp).number;
    cblEscp->setCurrentIndex(escp >= 0 && escp < cblEscp->count() ? escp : -1);
    const int32_t pins = Setting(Key::EscpPins).number;
    // A value not in kPinsChoices makes find return the end, index 3, and % 3 turns it into 0,
    // automatic; 24 gives index 2.
    cblEscpPins->setCurrentIndex(
        int(std::find(std::begin(kPinsChoices), std::end(kPinsChoices), pins)
            - std::begin(kPinsChoices))
        % int(std::size(kPinsChoices)));

    edOffsetY->setText(CentimetreText(Setting(Key::OffsetY).number));
    edOffsetX->setText(CentimetreText(Setting(Key::OffsetX).number));

    // The font slots are loaded from the settings only here; afterwards the grid and the preview
    // read the preview document's slots.
    PreviewDoc().LoadFromSettings();
    FillFontGrid();
    DrawPreview();
}

// Writes Stretch into the settings at once; Cancel undoes it through the snapshot. LineSize and
// Condens17 can be changed only in graphic mode.
void TfrmSetup::rbModeStretchClick()
{
    const bool graphic = rbModeStretch->isChecked();
    PreviewDoc().stretch = graphic ? 1 : 0;
    Setting(Key::Stretch).number = graphic ? 1 : 0;
    for (QWidget *widget :
         {static_cast<QWidget *>(lblLineSize), static_cast<QWidget *>(cblLineSize),
          static_cast<QWidget *>(lblCondens17), static_cast<QWidget *>(cblCondens17)})
        widget->setEnabled(graphic);
    DrawPreview();
    // Rebuilt because graphic mode lists only two rows, PICA and BIG.
    FillFontGrid();
}

void TfrmSetup::cblLineSizeChange()
{
    bool ok = false;
    const int value = cblLineSize->currentText().toInt(&ok);
    // Text that is no number changes nothing here; btnSaveClick reports it.
    if (!ok)
        return;
    Setting(Key::LineSize).number = value;
    DrawPreview();
}

void TfrmSetup::cblCondens17Change()
{
    // Stores the index as the number, -1 when nothing is chosen.
    Setting(Key::Condens17).number = cblCondens17->currentIndex();
    DrawPreview();
}

void TfrmSetup::cblEscpChange()
{
    Setting(Key::Escp).number = cblEscp->currentIndex();
    DrawPreview();
}

void TfrmSetup::cblEscpPinsChange()
{
    // An index outside the table, such as -1, leaves EscpPins as it was; the preview does not
    // depend on it.
    const int index = cblEscpPins->currentIndex();
    if (index >= 0 && index < int(std::size(kPinsChoices)))
        Setting(Key::EscpPins).number = kPinsChoices[index];
}

void TfrmSetup::FillFontGrid()
{
    const bool graphic = rbModeStretch->isChecked();
    const int n = graphic ? 2 : kSlotCount;
    sagridFont->setRowCount(n);
    for (int r = 0; r < n; ++r) {
        const int slot = SlotOfRow(graphic, r);
        SetCell(sagridFont, r, 0, QString::fromLocal8Bit(StyleName(slot)));
        SetCell(sagridFont, r, 1, FaceAndSize(PreviewDoc().slots[slot]));
    }
    // Keeps the selected row across rebuilds; only when none is selected does the first cell
    // become current.
    if (sagridFont->currentRow() < 0)
        sagridFont->setCurrentCell(0, 0);
}

void TfrmSetup::sagridFontDblClick()
{
    // Rows count from the header row, as the style list numbers them.
    const int row = sagridFont->currentRow() + 1;
    // No current row gives -1 + 1 = 0 and returns.
    if (row < 1)
        return;
    const int slot = SlotOfRow(rbModeStretch->isChecked(), row - 1);
    if (slot >= kSlotCount)
        return;
    QFont chosen;
    // The font dialog starts from the slot's current font; when it is cancelled the slot stays
    // unchanged.
    if (!SetupDialogBoxes().SelectFont(this, SlotFont(PreviewDoc().slots[slot]), &chosen))
        return;
    StoreFontChoice(slot, chosen);
    DrawPreview();
    SetCell(sagridFont, row - 1, 1, FaceAndSize(PreviewDoc().slots[slot]));
}

void TfrmSetup::StoreFontChoice(int slot, const QFont &font)
{
    FontSlot &target = PreviewDoc().slots[slot];
    target.face = font.family().toLocal8Bit().toStdString();
    // Uses the rounded fractional point size when pointSize gives no positive whole size.
    target.size = font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF());
}

std::optional<int32_t> TfrmSetup::ReadClampedNumber(const QLineEdit *edit, int min, int max,
                                                    int scale) const
{
    return ClampedNumber(edit->text(), min, max, scale);
}

// Returns false after reporting and marking the first box that holds no number; the font slots,
// code page and check boxes are stored before any check.
bool TfrmSetup::btnSaveClick()
{
    const TxtDoc &doc = PreviewDoc();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        SettingEntry &entry = FontSetting(slot);
        entry.text = doc.slots[slot].face;
        entry.number = doc.slots[slot].size;
        entry.text2 = std::to_string(doc.slots[slot].size);
    }
    Setting(Key::Codepage).number = int32_t(rbCPKamen->isChecked()    ? CodePage::Kamenicky
                                            : rbCPLatin2->isChecked() ? CodePage::Latin2
                                                                      : CodePage::Windows1250);
    Setting(Key::Minimize).number = cbtMinimize->isChecked() ? 1 : 0;
    Setting(Key::TrayIcon).number = cbtTrayIcon->isChecked() ? 1 : 0;

    // Storing stops at the first box that holds no number; what was stored
    // before it stays.
    const std::optional<int32_t> offsetY = ReadClampedNumber(edOffsetY, 0, 99, 10);
    if (!offsetY) {
        ReportNotANumber(edOffsetY->text(), false);
        MarkInvalid(edOffsetY);
        return false;
    }
    Setting(Key::OffsetY).number = *offsetY;
    const std::optional<int32_t> offsetX = ReadClampedNumber(edOffsetX, 0, 99, 10);
    if (!offsetX) {
        ReportNotANumber(edOffsetX->text(), false);
        MarkInvalid(edOffsetX);
        return false;
    }
    Setting(Key::OffsetX).number = *offsetX;
    // A Timer that is no number becomes 1 without a report.
    Setting(Key::Timer).number = ReadClampedNumber(edInterval, 1, 999, 1).value_or(1);

    bool ok = false;
    const int lineSize = cblLineSize->currentText().toInt(&ok);
    if (!ok) {
        ReportNotANumber(cblLineSize->currentText(), true);
        MarkInvalid(cblLineSize);
        return false;
    }
    Setting(Key::LineSize).number = lineSize;
    // Escp is not stored here: cblEscpChange already wrote it when the choice changed.
    Setting(Key::Condens17).number = cblCondens17->currentIndex();
    return true;
}

// Returns true only when entry.text was replaced; a cancelled or refused choice leaves the entry
// as it was.
bool TfrmSetup::BrowsePath(SettingEntry &entry)
{
    std::string folder;
    std::string name;
    SplitForBrowsing(entry.text, &folder, &name);

    QString chosen;
    if (!SetupDialogBoxes().SelectPath(this, QFile::decodeName(QByteArray::fromStdString(folder)),
                                       QFile::decodeName(QByteArray::fromStdString(name)), &chosen))
        return false;

    const QByteArray path = QFile::encodeName(chosen);
    // The path is checked in the local 8-bit encoding that the entry will hold.
    if (const QString refusal = PathRefusal(chosen, path); !refusal.isEmpty()) {
        Messages().Show(refusal, u"Velotyp"_s, MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    entry.text = path.toStdString();
    return true;
}

void TfrmSetup::pmniRouteClick()
{
    const int r = sagridPath->currentRow();
    if (r >= 0 && r < kPathCount && !PathEntry(r).text.empty())
        EditRoute(this, r + 1, printerNames ? printerNames() : QStringList());
}

void TfrmSetup::btnEditClick()
{
    const int r = sagridPath->currentRow();
    if (r >= 0 && r < kPathCount && BrowsePath(PathEntry(r)))
        SetCell(sagridPath, r, 0, QFile::decodeName(QByteArray::fromStdString(PathEntry(r).text)));
}

// Example: with entries 0 and 1 filled, n is 2, the free entry is 2 and row 2 is added. With only
// the empty row shown, n is 1, entry 0 is free and row min(0, 1) = 0 is filled without adding a
// row.
void TfrmSetup::btnAddClick()
{
    const int n = sagridPath->rowCount();
    if (n >= kPathCount)
        return;
    // The first empty entry: entry n, or entry 0 while the list shows only its
    // one empty row.
    int entry = 0;
    while (entry < kPathCount && !PathEntry(entry).text.empty())
        ++entry;
    if (entry >= kPathCount || !BrowsePath(PathEntry(entry)))
        return;
    const int row = std::min(entry, n);
    if (row == n)
        sagridPath->setRowCount(n + 1);
    SetCell(sagridPath, row, 0,
            QFile::decodeName(QByteArray::fromStdString(PathEntry(entry).text)));
}

void TfrmSetup::btnRemoveClick()
{
    const int n = sagridPath->rowCount();
    const int r = sagridPath->currentRow();
    if (r < 0)
        return;
    // Example: three rows, removing row 0 moves rows and entries 1 and 2 up to 0 and 1; the last
    // row goes and entry 2 is cleared.
    for (int i = r; i <= n - 2; ++i) {
        SetCell(sagridPath, i, 0, CellText(sagridPath, i + 1, 0));
        PathEntry(i).text = PathEntry(i + 1).text;
    }
    if (n > 1) {
        sagridPath->setRowCount(n - 1);
        PathEntry(n - 1).text.clear();
    }
}
