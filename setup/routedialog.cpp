#include "setup/routedialog.h"

#include "platform/messages.h"
#include "settings/route.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

const QString kCommon = u"(spoločné nastavenie)"_s;

struct Choice {
    QString text;
    const char *value; // "" for the common value
};
const Choice kCodepages[] = {{kCommon, ""},
                             {u"Kamenický (895)"_s, "895"},
                             {u"Latin 2 (852)"_s, "852"},
                             {u"Ansi (1250)"_s, "0"}};
const Choice kModes[] = {{kCommon, ""}, {u"Grafický"_s, "1"}, {u"Fontový"_s, "0"}};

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

QString FromIni(const std::string &value) { return QString::fromLocal8Bit(value); }

} // namespace

RouteDialog::RouteDialog(QWidget *owner, int number, const QStringList &printers) : QDialog(owner)
{
    setWindowTitle(u"Vlastnosti cesty %1"_s.arg(number));
    const IniSnapshot ini(Settings().iniPath);
    const std::string section = RouteSection(number);
    const auto read = [&](const char *key) { return ini.Read(section, key); };

    auto *form = new QFormLayout(this);
    form->addRow(u"Cesta:"_s,
                 new QLabel(FromIni(Setting(SettingId(Key::Path1 + number - 1)).text), this));
    cbxPrinter = new QComboBox(this);
    cbxPrinter->setEditable(true);
    cbxPrinter->addItem(QString());
    cbxPrinter->addItems(printers);
    cbxPrinter->lineEdit()->setPlaceholderText(kCommon);
    cbxPrinter->setEditText(FromIni(read("Printer")));
    form->addRow(u"&Tlačiareň:"_s, cbxPrinter);
    cbxCodepage = ChoiceBox(this, kCodepages, read("Codepage"));
    form->addRow(u"&Kódová stránka:"_s, cbxCodepage);
    cbxMode = ChoiceBox(this, kModes, read("Stretch"));
    form->addRow(u"&Režim:"_s, cbxMode);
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
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

std::map<std::string, std::string> RouteDialog::Values() const
{
    const QString printer = cbxPrinter->currentText().trimmed();
    return {
        {"Printer", printer.toLocal8Bit().toStdString()},
        {"Codepage", cbxCodepage->currentData().toString().toStdString()},
        {"Stretch", cbxMode->currentData().toString().toStdString()},
        {kRawKey, cbtRaw->isChecked() ? "1" : ""},
        {kPdfFolderKey, edPdfFolder->text().trimmed().toLocal8Bit().toStdString()},
        {kPdfNameKey, edPdfName->text().trimmed().toLocal8Bit().toStdString()},
    };
}

void RouteDialog::done(int result)
{
    if (result == QDialog::Accepted && cbtRaw->isChecked()) {
        // The built-in printer has no printer language to pass files on in.
        const QString printer = cbxPrinter->currentText().trimmed();
        const QString used = printer.isEmpty() ? FromIni(Setting(Key::Printer).text) : printer;
        if (used.compare(u"PDF"_s, Qt::CaseInsensitive) == 0) {
            Messages().Show(u"Tlačiareň PDF nevie tlačiť súbory bez úprav. Zvoľte pre cestu "
                            u"inú tlačiareň alebo zrušte voľbu „Bez úprav“."_s,
                            u"Velotyp"_s, MsgButtons::Ok, MsgIcon::Error);
            return;
        }
    }
    QDialog::done(result);
}
