/*
 * Builds the dialog for one pattern's route, where each box starts from its key in the route's INI
 * section and an empty value or the first "(spoločné nastavenie)" item stands for the common
 * setting. The choice boxes carry their INI string as item data, so Values reads that data for
 * them and converts typed text only for the line size and the margins. done checks the typed
 * numbers, then refuses raw printing on the PDF printer, before it lets the dialog close as
 * accepted.
 */
#include "setup/routedialog.h"

#include "platform/messages.h"
#include "settings/route.h"
#include "setup/setupfields.h"
#include "setup/setupwidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Serves both as the first item of every choice box and as the placeholder of the empty edit
// boxes, so an empty value always reads as the common setting.
const QString kCommon = u"(spoločné nastavenie)"_s;

// Pairs an item's visible text with the INI string it stands for, which the box keeps as the
// item's data.
struct Choice {
    QString text;
    const char *value; // "" for the common value
};
// Values writes the item data, not the index, so these lists may be reordered without changing
// what reaches the INI file; Ansi, for example, writes "0".
const Choice kCodepages[] = {{kCommon, ""},
                             {u"Kamenický (895)"_s, "895"},
                             {u"Latin 2 (852)"_s, "852"},
                             {u"Ansi (1250)"_s, "0"}};
// Graphic mode writes Stretch "1" and font mode writes "0".
const Choice kModes[] = {{kCommon, ""}, {u"Grafický"_s, "1"}, {u"Fontový"_s, "0"}};
// The main dialog's "Jazyk" and pins choices, with their INI values.
const Choice kLanguages[] = {
    {kCommon, ""}, {u"Vlastný"_s, "0"}, {u"ESC/P"_s, "1"}, {u"Auto"_s, "2"}, {u"PCL"_s, "3"}};
// Automatic writes "0", and the two pin counts write their numbers.
const Choice kPins[] = {
    {kCommon, ""}, {u"Auto"_s, "0"}, {u"9 ihiel"_s, "9"}, {u"24 ihiel"_s, "24"}};

// Selects the item whose value equals the INI string. If no value matches, for example "7" for
// Codepage, the first item added stays selected, and that is always the common choice.
template <std::size_t N>
QComboBox *ChoiceBox(QWidget *owner, const Choice (&choices)[N], const std::string &value)
{
    auto *box = new QComboBox(owner);
    for (const Choice &c : choices) {
        box->addItem(c.text, QString::fromLatin1(c.value));
        if (value == c.value)
            box->setCurrentIndex(box->count() - 1);
    }
    return box;
}

// INI strings are in the local 8-bit encoding; Values converts them back with toLocal8Bit, so an
// unedited name is written as it was read.
QString FromIni(const std::string &value) { return QString::fromLocal8Bit(value); }

// A margin box: empty for the common value, else centimetres as the main
// dialog shows them.
QLineEdit *MarginEdit(QWidget *owner, const std::string &tenths)
{
    // A stored value is read leniently as tenths of a centimetre and then formatted with
    // CentimetreText. An empty value leaves the box empty, which shows the placeholder.
    auto *edit = new QLineEdit(
        tenths.empty() ? QString() : CentimetreText(int32_t(LenientInteger(tenths))), owner);
    edit->setPlaceholderText(kCommon);
    // Typing removes the invalid mark that done may have set.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] { MarkValid(edit); });
    return edit;
}

// The margin in tenths of a centimetre; "" for an empty box, nothing for a
// box that holds no number.
std::optional<std::string> MarginValue(const QLineEdit *edit)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return std::string();
    // Reads the text with scale 10 and holds it to 0..kMarginMax; the result is written as its
    // decimal digits.
    const std::optional<int32_t> tenths = ClampedNumber(text, 0, kMarginMax, 10);
    if (!tenths)
        return std::nullopt;
    return std::to_string(*tenths);
}

// The line size as typed, held to the main dialog's range; "" for the common
// value, nothing for a box that holds no whole number.
std::optional<std::string> LineSizeValue(const QComboBox *box)
{
    const QString text = box->currentText().trimmed();
    if (text.isEmpty())
        return std::string();
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    // A number out of range is held to the range, not rejected: for example, a typed number above
    // kLineSizeMax is written as kLineSizeMax.
    return std::to_string(std::clamp<int32_t>(value, kLineSizeMin, kLineSizeMax));
}

} // namespace

RouteDialog::RouteDialog(QWidget *owner, int number, const QStringList &printers) : QDialog(owner)
{
    setWindowTitle(u"Vlastnosti cesty %1"_s.arg(number));
    // The INI file is read once into a snapshot, so every box starts from the same state of the
    // file.
    const IniSnapshot ini(Settings().iniPath);
    const std::string section = RouteSection(number);
    const auto read = [&](const char *key) { return ini.Read(section, key); };

    auto *form = new QFormLayout(this);
    // The pattern itself is shown, not edited. It comes from the settings entry Path1 + number −
    // 1, so number 1 shows Path1.
    form->addRow(u"Cesta:"_s,
                 new QLabel(FromIni(Setting(SettingId(Key::Path1 + number - 1)).text), this));
    cbxPrinter = new QComboBox(this);
    cbxPrinter->setEditable(true);
    // The empty first item lets the user pick the common printer from the list. setEditText then
    // shows the stored name even when it is not among printers.
    cbxPrinter->addItem(QString());
    cbxPrinter->addItems(printers);
    cbxPrinter->lineEdit()->setPlaceholderText(kCommon);
    cbxPrinter->setEditText(FromIni(read("Printer")));
    form->addRow(u"&Tlačiareň:"_s, cbxPrinter);
    cbxCodepage = ChoiceBox(this, kCodepages, read("Codepage"));
    form->addRow(u"&Kódová stránka:"_s, cbxCodepage);
    cbxMode = ChoiceBox(this, kModes, read("Stretch"));
    form->addRow(u"&Režim:"_s, cbxMode);
    cbxLineSize = new QComboBox(this);
    cbxLineSize->setEditable(true);
    cbxLineSize->addItem(QString());
    // The sizes are listed from the largest down, after the empty item.
    for (int32_t size = kLineSizeMax; size >= kLineSizeMin; --size)
        cbxLineSize->addItem(QString::number(size));
    cbxLineSize->lineEdit()->setPlaceholderText(kCommon);
    cbxLineSize->setEditText(FromIni(read("LineSize")));
    connect(cbxLineSize, &QComboBox::currentTextChanged, cbxLineSize,
            [this] { MarkValid(cbxLineSize); });
    form->addRow(u"D&lĺžka riadku:"_s, cbxLineSize);
    cbxEscp = ChoiceBox(this, kLanguages, read("Escp"));
    form->addRow(u"&Jazyk:"_s, cbxEscp);
    cbxPins = ChoiceBox(this, kPins, read("EscpPins"));
    cbxPins->setToolTip(u"Ihly tlačiarne ESC/P"_s);
    form->addRow(u"I&hly:"_s, cbxPins);
    edOffsetY = MarginEdit(this, read("OffsetY"));
    form->addRow(u"H&orný okraj [cm]:"_s, edOffsetY);
    edOffsetX = MarginEdit(this, read("OffsetX"));
    form->addRow(u"Ľ&avý okraj [cm]:"_s, edOffsetX);
    cbtHold = new QCheckBox(u"Pre&d tlačou zobraziť náhľad"_s, this);
    // Hold and raw are written as "1" or ""; any stored value that reads as nonzero starts the box
    // checked.
    cbtHold->setChecked(LenientInteger(read(kHoldKey)) != 0);
    form->addRow(QString(), cbtHold);
    cbtRaw = new QCheckBox(u"&Bez úprav: súbory priamo tlačiarni"_s, this);
    cbtRaw->setChecked(LenientInteger(read(kRawKey)) != 0);
    form->addRow(QString(), cbtRaw);
    edPdfFolder = new QLineEdit(FromIni(read(kPdfFolderKey)), this);
    edPdfFolder->setPlaceholderText(kCommon);
    form->addRow(u"&Priečinok PDF:"_s, edPdfFolder);
    edPdfName = new QLineEdit(FromIni(read(kPdfNameKey)), this);
    edPdfName->setPlaceholderText(u"{name}, {date}, {time}, {n}"_s);
    form->addRow(u"&Názov PDF:"_s, edPdfName);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(u"&Uložiť"_s, QDialogButtonBox::AcceptRole);
    buttons->addButton(u"&Zrušiť"_s, QDialogButtonBox::RejectRole);
    // Both buttons go through done, where the checks are made.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

std::map<std::string, std::string> RouteDialog::Values() const
{
    const QString printer = cbxPrinter->currentText().trimmed();
    // value_or turns a box that holds no number into the common value; done keeps the dialog from
    // being accepted in that case.
    return {
        {"Printer", printer.toLocal8Bit().toStdString()},
        {"Codepage", cbxCodepage->currentData().toString().toStdString()},
        {"Stretch", cbxMode->currentData().toString().toStdString()},
        {"LineSize", LineSizeValue(cbxLineSize).value_or(std::string())},
        {"Escp", cbxEscp->currentData().toString().toStdString()},
        {"EscpPins", cbxPins->currentData().toString().toStdString()},
        {"OffsetY", MarginValue(edOffsetY).value_or(std::string())},
        {"OffsetX", MarginValue(edOffsetX).value_or(std::string())},
        {kHoldKey, cbtHold->isChecked() ? "1" : ""},
        {kRawKey, cbtRaw->isChecked() ? "1" : ""},
        {kPdfFolderKey, edPdfFolder->text().trimmed().toLocal8Bit().toStdString()},
        {kPdfNameKey, edPdfName->text().trimmed().toLocal8Bit().toStdString()},
    };
}

void RouteDialog::done(int result)
{
    // As in the main dialog, a box that holds no number keeps the dialog open
    // with the box marked; the checks stop at the first one.
    if (result == QDialog::Accepted) {
        for (QLineEdit *edit : {edOffsetY, edOffsetX}) {
            if (!MarginValue(edit)) {
                ReportNotANumber(edit->text(), false);
                MarkInvalid(edit);
                return;
            }
        }
        // The line size is checked only after both margins have passed.
        if (!LineSizeValue(cbxLineSize)) {
            ReportNotANumber(cbxLineSize->currentText(), true);
            MarkInvalid(cbxLineSize);
            return;
        }
    }
    // The PDF check runs only once every number has passed.
    if (result == QDialog::Accepted && cbtRaw->isChecked()) {
        // The built-in printer has no printer language to pass files on in.
        const QString printer = cbxPrinter->currentText().trimmed();
        // An empty printer box means the common printer, so the check follows the main setting;
        // the name is compared without regard to case.
        const QString used = printer.isEmpty() ? FromIni(Setting(Key::Printer).text) : printer;
        if (used.compare(u"PDF"_s, Qt::CaseInsensitive) == 0) {
            Messages().Show(u"Tlačiareň PDF nevie tlačiť súbory bez úprav. Zvoľte pre cestu "
                            u"inú tlačiareň alebo zrušte voľbu „Bez úprav“."_s,
                            u"Velotyp"_s, MsgButtons::Ok, MsgIcon::Error);
            // Returning here keeps the dialog open with its choices as they stand.
            return;
        }
    }
    // A rejected result always reaches this line, so Zrušiť and Esc close the dialog without any
    // check.
    QDialog::done(result);
}
