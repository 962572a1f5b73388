#include "setup/printsetup.h"

#include "codepages/codepage.h"
#include "engine/printdoc.h"
#include "engine/readers/escp.h"
#include "paint/paintercanvas.h"
#include "platform/messages.h"
#include "settings/patternguard.h"
#include "settings/settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Control characters put ahead of each sample line to select its style: SO
// clears the mode flags, SOH, ETX, SI and DLE toggle ELITE, CONDENS, WIDE and
// HIGH. Padded with SO to three characters.
const char *const kStylePrefix[kSlotCount] = {
    "\x0e\x0e\x0e", "\x0e\x0e\x01", "\x0e\x0e\x03", "\x0e\x01\x03",
    "\x0e\x0e\x0f", "\x0e\x0e\x10", "\x0e\x10\x0f",
};
// [System] EscpPins by the position of its choice: automatic, 9, 24.
constexpr int32_t kPinsChoices[] = {0, 9, 24};
// ESC/P commands that choose each style in font mode: PICA 10 cpi, ELITE 12,
// CONDENS 17, NARROW 20, WIDE double width, HIGH double height, BIG both.
const char *const kEscpStyle[kSlotCount] = {
    "\x1bP", "\x1bM", "\x0f", "\x1bM\x0f", "\x1bW1", "\x1bw1", "\x1bW1\x1bw1",
};
// The Slovak letters čšťýž in Windows-1250, the code page the preview is drawn in.
const char kSampleLetters[] = "\xe8\x9a\x9d\xfd\x9e";

// Rows of 16 pixels with the grid line below each, which Qt counts inside the
// row: the font grid then shows its header and three rows, not half a fourth.
constexpr int kRowHeight = 17;
constexpr int kDefaultColumnWidth = 64;
// The preview grows to its widest sample line, but no wider than this: a face
// name of any length from the INI file cannot make a bitmap of any size.
constexpr int kPreviewMaxWidth = 8192;

// The open-file dialog of BrowsePath: any name is accepted (a mask, or a file
// the producing program has not written yet), but only in a folder that
// exists, as the scan could find nothing elsewhere.
class PathDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (!files.isEmpty() && !files.first().isEmpty()) {
            const QString folder = QFileInfo(files.first()).absolutePath();
            if (!QFileInfo(folder).isDir()) {
                Messages().Show(u"Priečinok „%1“ neexistuje.\nVyberte existujúci priečinok."_s.arg(
                                    QDir::toNativeSeparators(folder)),
                                windowTitle(), MsgButtons::Ok, MsgIcon::Error);
                return;
            }
        }
        QFileDialog::accept();
    }
};

class QtSetupDialogs : public SetupDialogs {
public:
    bool SelectFont(QWidget *parent, const QFont &initial, QFont *chosen) override
    {
        // A face the system only substitutes (Courier New drawn by its metric
        // twin) is not in the dialog's list, which would then start on its
        // first face and hand that back unless the user picked the face again.
        // Start on the face that really draws it, and keep the name the
        // settings carry when the user keeps that face.
        const QString requested = initial.family();
        QFont start = initial;
        if (!QFontDatabase::hasFamily(requested))
            start.setFamily(QFontInfo(initial).family());
        bool ok = false;
        // Qt's own dialog, whose texts are Slovak, rather than the desktop's.
        QFont font =
            QFontDialog::getFont(&ok, start, parent, QString(), QFontDialog::DontUseNativeDialog);
        if (!ok)
            return false;
        if (font.family() == start.family())
            font.setFamily(requested);
        *chosen = font;
        return true;
    }

    bool SelectPath(QWidget *parent, const QString &folder, const QString &fileName,
                    QString *chosen) override
    {
        PathDialog dialog(parent);
        dialog.setObjectName(u"dlgPath"_s);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(u"všetky súbory (*.*)"_s);
        if (!folder.isEmpty())
            dialog.setDirectory(folder);
        dialog.selectFile(fileName);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const QStringList files = dialog.selectedFiles();
        if (files.isEmpty() || files.first().isEmpty())
            return false;
        *chosen = files.first();
        return true;
    }
};

QtSetupDialogs g_qtDialogs;
SetupDialogs *g_dialogs = &g_qtDialogs;

SettingEntry &PathEntry(int index) { return Setting(SettingId(Key::Path1 + index)); }

// The style name of a slot: the key of its font entry, "PICA" ... "BIG".
std::string StyleName(int slot)
{
    const std::string &name = FontSetting(slot).name;
    const std::size_t eq = name.find('=');
    return eq == std::string::npos ? name : name.substr(eq + 1);
}

// The slot a row of the font grid (from 0) stands for: in graphic mode the
// grid lists only the two styles that have fonts, PICA and BIG.
int SlotOfRow(bool graphic, int row)
{
    if (!graphic)
        return row;
    return row == 0 ? Slot::PICA : Slot::BIG;
}

QString FaceAndSize(const FontSlot &slot)
{
    return u"%1, %2"_s.arg(QString::fromLocal8Bit(slot.face)).arg(slot.size);
}

// The font the last preview drew a style with, or its face and size when none
// has been made yet.
QFont SlotFont(const FontSlot &slot)
{
    QFont font;
    if (slot.font) {
        font.setFamily(QString::fromLocal8Bit(slot.font->name));
        if (slot.font->size > 0)
            font.setPointSize(slot.font->size);
        font.setBold(slot.font->bold);
        font.setItalic(slot.font->italic);
        font.setUnderline(slot.font->underline);
    } else {
        font.setFamily(QString::fromLocal8Bit(slot.face));
        if (slot.size > 0)
            font.setPointSize(slot.size);
    }
    return font;
}

bool IsFolderSeparator(char c)
{
#ifdef Q_OS_WIN
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

// Length of the folder part of a path: up to and including its last separator.
std::size_t FolderLength(const std::string &path)
{
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsFolderSeparator(path[i - 1]))
            return i;
    }
    return 0;
}

// Margins are stored in tenths of a centimetre and shown in centimetres with
// the Slovak decimal comma, whatever the system's language.
QString CentimetreText(int32_t tenths)
{
    return QString::number(tenths * 0.1, 'f', 1).replace(u'.', u',');
}

// A decimal number as users type it: with a comma or a point, in any locale,
// without group separators. Empty when the text is no finite number.
std::optional<double> DecimalNumber(const QString &text)
{
    QString plain = text.trimmed();
    if (plain.count(u',') + plain.count(u'.') > 1)
        return std::nullopt;
    plain.replace(u',', u'.');
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double number = c.toDouble(plain, &ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// The error report of a box whose text is no number; storing stops there.
void ReportNotANumber(const QString &text, bool integer)
{
    const QString message =
        integer ? u"„%1“ nie je platné celé číslo."_s : u"„%1“ nie je platné číslo."_s;
    Messages().Show(message.arg(text), u"Velotyp"_s, MsgButtons::Ok, MsgIcon::Error);
}

// The dialog's font: 8 points (11 pixels at 96 dpi) in the classic dialog
// face, or where it is missing in Liberation Sans, which has Arial's metrics;
// the desktop's default face is much wider and would not fit the controls.
QFont DialogFont()
{
    QFont font = QApplication::font();
    font.setFamilies({u"MS Sans Serif"_s, u"Liberation Sans"_s});
    font.setPixelSize(11);
    return font;
}

QTableWidgetItem *CellAt(QTableWidget *grid, int row, int column)
{
    QTableWidgetItem *item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    return item;
}

void SetCell(QTableWidget *grid, int row, int column, const QString &text)
{
    CellAt(grid, row, column)->setText(text);
}

QString CellText(QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

QTableWidget *MakeGrid(QWidget *parent, int columns)
{
    auto *grid = new QTableWidget(0, columns, parent);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setMinimumSectionSize(kRowHeight);
    grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setDefaultSectionSize(kDefaultColumnWidth);
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setShowGrid(true);
    grid->setWordWrap(false);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the grid for the next control instead of moving between cells.
    grid->setTabKeyNavigation(false);
    return grid;
}

// Tab stops at the checked button of a group of radio buttons, from either
// side, and the arrow keys move within the group.
void TabToCheckedRadio(std::initializer_list<QRadioButton *> group)
{
    const std::vector<QRadioButton *> buttons(group);
    auto update = [buttons] {
        for (QRadioButton *button : buttons)
            button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    for (QRadioButton *button : buttons)
        QObject::connect(button, &QRadioButton::toggled, button, update);
    update();
}

QLabel *MakeLabel(const QString &caption, QWidget *parent, int left, int top, QWidget *buddy)
{
    auto *label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    label->move(left, top);
    label->adjustSize();
    return label;
}

} // namespace

SetupDialogs &SetupDialogBoxes() { return *g_dialogs; }

void SetSetupDialogs(SetupDialogs *dialogs) { g_dialogs = dialogs ? dialogs : &g_qtDialogs; }

TxtDoc &PreviewDoc()
{
    static TxtDoc doc;
    return doc;
}

std::string PreviewSampleLine(const TxtDoc &doc, int style)
{
    const FontSlot &slot = doc.slots[style];
    return std::string(kStylePrefix[style]) + StyleName(style) + ": " + slot.face + ", "
           + std::to_string(slot.size) + " [" + kSampleLetters + "]";
}

std::string PreviewEscpSampleLine(const TxtDoc &doc, int style)
{
    const FontSlot &slot = doc.slots[style];
    return std::string("\x1b@") + kEscpStyle[style] + StyleName(style) + ": " + slot.face + ", "
           + std::to_string(slot.size) + " [" + kSampleLetters + "]\r\n";
}

void btnSetupClick(QWidget *owner, SetupHost &host)
{
    // Taken before the dialog loads, so that Zrušiť also undoes what loading
    // changes (the path entries moved to the front).
    const SettingsBlock snapshot = Settings();

    struct LowerSetupOpen {
        SetupHost &host;
        ~LowerSetupOpen() { host.SetSetupOpen(false); }
    } lowerSetupOpen{host};
    QPointer<TfrmSetup> dialog = new TfrmSetup(owner);
    host.SetSetupOpen(true);

    const int result = dialog->exec();
    switch (result) {
    case kSetupSave:
        SaveSettings();
        host.StartPollTimer(Setting(Key::Timer).number);
        host.ShowTrayIcon(Setting(Key::TrayIcon).number != 0);
        break;
    case kSetupApply:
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

TfrmSetup::TfrmSetup(QWidget *owner) : QDialog(owner)
{
    bitmap_ = std::make_unique<ImageBitmap>(logicalDpiY());
    CreateControls();
    LoadControls();
}

TfrmSetup::~TfrmSetup()
{
    // The preview document outlives the dialog; its canvas goes with the bitmap.
    PreviewDoc().canvas = nullptr;
}

void TfrmSetup::reject() { done(kSetupCancel); }

void TfrmSetup::CreateControls()
{
    // The caption names the INI file that Uložiť writes: an installed program
    // keeps it in the user's configuration folder, not beside itself.
    QString title = u"Velotyp - nastavenie parametrov"_s;
    QString ini = QFile::decodeName(QByteArray::fromStdString(Settings().iniPath));
    if (!ini.isEmpty()) {
        const QString home = QDir::homePath();
        if (home != u"/"_s && ini.startsWith(home + u'/'))
            ini = u'~' + ini.mid(home.size());
        // "[*]" would be taken for the placeholder of unsaved changes.
        title += u" ("_s + ini.replace(u"[*]"_s, u"[*][*]"_s) + u')';
    }
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                   | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(DialogFont());
    setFixedSize(516, 416);
    move(193, 190);

    btnSave = new QPushButton(u"&Uložiť"_s, this);
    btnSave->setGeometry(430, 386, 81, 25);
    btnSave->setDefault(true);
    btnCancel = new QPushButton(u"&Zrušiť"_s, this);
    btnCancel->setGeometry(254, 386, 78, 25);

    grpCP = new QGroupBox(u"Kódová stránka"_s, this);
    grpCP->setGeometry(8, 8, 169, 73);
    rbCPAnsi = new QRadioButton(u"&Ansi"_s, grpCP);
    rbCPAnsi->setGeometry(8, 16, 97, 17);
    rbCPLatin2 = new QRadioButton(u"&Latin2"_s, grpCP);
    rbCPLatin2->setGeometry(8, 32, 97, 17);
    rbCPKamen = new QRadioButton(u"&Kamenických"_s, grpCP);
    rbCPKamen->setGeometry(8, 48, 97, 17);

    grpMode = new QGroupBox(u"Režim tlače"_s, this);
    grpMode->setGeometry(8, 88, 169, 169);
    rbModeStretch = new QRadioButton(u"&Grafický režim"_s, grpMode);
    rbModeStretch->setGeometry(8, 32, 113, 17);
    rbModeFont = new QRadioButton(u"&Windows písma "_s, grpMode);
    rbModeFont->setGeometry(8, 15, 113, 17);

    grpFont = new QGroupBox(u"&Vlastnosti písma"_s, this);
    grpFont->setGeometry(182, 8, 330, 249);
    sagridFont = MakeGrid(grpFont, 2);
    sagridFont->setGeometry(8, 16, 313, 73);
    sagridFont->horizontalHeader()->setFixedHeight(kRowHeight);
    sagridFont->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    edInterval = new QLineEdit(u"5"_s, grpMode);
    edInterval->setGeometry(120, 143, 41, 21);

    grpPath = new QGroupBox(u"Adresáre so súbormi pre &tlač"_s, this);
    grpPath->setGeometry(8, 258, 503, 113);
    sagridPath = MakeGrid(grpPath, 1);
    sagridPath->setGeometry(8, 16, 399, 89);
    sagridPath->horizontalHeader()->hide();
    btnEdit = new QPushButton(u"Zm&eniť"_s, grpPath);
    btnEdit->setGeometry(414, 16, 81, 25);
    btnAdd = new QPushButton(u"Pri&dať"_s, grpPath);
    btnAdd->setGeometry(414, 48, 81, 25);
    btnRemove = new QPushButton(u"Odob&rať"_s, grpPath);
    btnRemove->setGeometry(414, 80, 81, 25);

    btnApply = new QPushButton(u"&Použiť"_s, this);
    btnApply->setGeometry(342, 386, 80, 25);

    cbtMinimize = new QCheckBox(u"&Minimalizovať po štarte"_s, this);
    cbtMinimize->setGeometry(8, 377, 176, 21);

    edOffsetY = new QLineEdit(u"0,0"_s, grpMode);
    edOffsetY->setGeometry(120, 97, 41, 21);
    edOffsetX = new QLineEdit(u"0,0"_s, grpMode);
    edOffsetX->setGeometry(120, 120, 41, 21);
    Label1 = MakeLabel(u"&Horný okraj [cm]:"_s, grpMode, 8, 101, edOffsetY);
    Label2 = MakeLabel(u"Ľavý okraj [cm]:"_s, grpMode, 8, 125, edOffsetX);

    scrlBox = new QScrollArea(grpFont);
    scrlBox->setGeometry(8, 88, 313, 159);
    scrlBox->setWidgetResizable(false);
    scrlBox->setFocusPolicy(Qt::TabFocus);
    imgShow = new QLabel;
    imgShow->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgShow->setGeometry(0, 0, 305, 153);
    scrlBox->setWidget(imgShow);

    Label3 = MakeLabel(u"&Interval [1..999s]:"_s, grpMode, 8, 150, edInterval);

    cblLineSize = new QComboBox(grpMode);
    cblLineSize->addItems({u"80"_s, u"79"_s, u"78"_s, u"77"_s, u"76"_s, u"75"_s});
    cblLineSize->setGeometry(104, 46, 57, 21);
    lblLineSize = MakeLabel(u"Dlĺžka riadku:"_s, grpMode, 26, 52, cblLineSize);

    cbtTrayIcon = new QCheckBox(u"Minimalizovať na &ikonu"_s, this);
    cbtTrayIcon->setGeometry(8, 393, 176, 21);

    cblCondens17 = new QComboBox(grpMode);
    cblCondens17->addItems({u"16.6cpi"_s, u"17cpi"_s});
    cblCondens17->setGeometry(104, 70, 57, 21);
    lblCondens17 = MakeLabel(u"Širka Condens:"_s, grpMode, 26, 72, cblCondens17);

    // The language of the print files, beside the code page they are in.
    cblEscp = new QComboBox(grpCP);
    cblEscp->addItems({u"Vlastný"_s, u"ESC/P"_s, u"Auto"_s, u"PCL"_s});
    cblEscp->setGeometry(104, 28, 60, 20);
    lblEscp = MakeLabel(u"&Jazyk:"_s, grpCP, 106, 12, cblEscp);
    // Below it, the pins of the ESC/P printer the files were written for.
    cblEscpPins = new QComboBox(grpCP);
    cblEscpPins->addItems({u"Auto"_s, u"9 ihiel"_s, u"24 ihiel"_s});
    cblEscpPins->setGeometry(104, 49, 60, 20);
    cblEscpPins->setToolTip(u"Ihly tlačiarne ESC/P"_s);

    for (QGroupBox *box : {grpCP, grpFont, grpMode, grpPath})
        box->setFocusPolicy(Qt::TabFocus);
    TabToCheckedRadio({rbCPAnsi, rbCPLatin2, rbCPKamen});
    TabToCheckedRadio({rbModeFont, rbModeStretch});
    QWidget *const tabOrder[] = {
        grpCP,      rbCPAnsi,    rbCPLatin2,  rbCPKamen,  cblEscp,       cblEscpPins, grpFont,
        sagridFont, scrlBox,     grpMode,     rbModeFont, rbModeStretch, cblLineSize, cblCondens17,
        edOffsetY,  edOffsetX,   edInterval,  grpPath,    sagridPath,    btnEdit,     btnAdd,
        btnRemove,  cbtMinimize, cbtTrayIcon, btnCancel,  btnApply,      btnSave,
    };
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);

    connect(rbModeStretch, &QRadioButton::clicked, this, &TfrmSetup::rbModeStretchClick);
    connect(rbModeFont, &QRadioButton::clicked, this, &TfrmSetup::rbModeStretchClick);
    // activated: only the user's choice, as the list's change event.
    connect(cblLineSize, &QComboBox::activated, this, &TfrmSetup::cblLineSizeChange);
    connect(cblCondens17, &QComboBox::activated, this, &TfrmSetup::cblCondens17Change);
    connect(cblEscp, &QComboBox::activated, this, &TfrmSetup::cblEscpChange);
    connect(cblEscpPins, &QComboBox::activated, this, &TfrmSetup::cblEscpPinsChange);
    connect(sagridFont, &QTableWidget::cellDoubleClicked, this, &TfrmSetup::sagridFontDblClick);
    connect(sagridPath, &QTableWidget::cellDoubleClicked, this, &TfrmSetup::btnEditClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmSetup::btnEditClick);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmSetup::btnAddClick);
    connect(btnRemove, &QPushButton::clicked, this, &TfrmSetup::btnRemoveClick);
    connect(btnSave, &QPushButton::clicked, this, [this] {
        btnSaveClick();
        done(kSetupSave);
    });
    connect(btnApply, &QPushButton::clicked, this, [this] {
        btnSaveClick();
        done(kSetupApply);
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(kSetupCancel); });
}

void TfrmSetup::LoadControls()
{
    sagridFont->setHorizontalHeaderLabels({u"Štýl písma"_s, u"Font"_s});
    sagridFont->setColumnWidth(1, sagridFont->width() - sagridFont->columnWidth(0) - 1);

    // Row r of the path list is path entry r: the non-empty entries move to
    // the front, in their order, and the list shows them.
    sagridPath->setColumnWidth(0, sagridPath->width() - 1);
    int rows = 0;
    for (int i = 0; i < kPathCount; ++i) {
        std::string text = PathEntry(i).text;
        if (text.empty())
            continue;
        PathEntry(i).text.clear();
        PathEntry(rows).text = std::move(text);
        ++rows;
    }
    sagridPath->setRowCount(std::max(rows, 1));
    for (int r = 0; r < rows; ++r)
        SetCell(sagridPath, r, 0, QFile::decodeName(QByteArray::fromStdString(PathEntry(r).text)));
    sagridPath->setCurrentCell(0, 0);

    const auto codePage = CodePage(Setting(Key::Codepage).number);
    (codePage == CodePage::Kamenicky ? rbCPKamen
     : codePage == CodePage::Latin2  ? rbCPLatin2
                                     : rbCPAnsi)
        ->setChecked(true);

    (Setting(Key::Stretch).number != 0 ? rbModeStretch : rbModeFont)->setChecked(true);
    rbModeStretchClick();

    edInterval->setText(QString::number(Setting(Key::Timer).number));
    cbtMinimize->setChecked(Setting(Key::Minimize).number != 0);
    cbtTrayIcon->setChecked(Setting(Key::TrayIcon).number != 0);

    cblLineSize->setCurrentIndex(
        cblLineSize->findText(QString::number(Setting(Key::LineSize).number)));
    const int32_t condens = Setting(Key::Condens17).number;
    cblCondens17->setCurrentIndex(condens >= 0 && condens < cblCondens17->count() ? condens : -1);
    const int32_t escp = Setting(Key::Escp).number;
    cblEscp->setCurrentIndex(escp >= 0 && escp < cblEscp->count() ? escp : -1);
    const int32_t pins = Setting(Key::EscpPins).number;
    cblEscpPins->setCurrentIndex(
        int(std::find(std::begin(kPinsChoices), std::end(kPinsChoices), pins)
            - std::begin(kPinsChoices))
        % int(std::size(kPinsChoices)));

    edOffsetY->setText(CentimetreText(Setting(Key::OffsetY).number));
    edOffsetX->setText(CentimetreText(Setting(Key::OffsetX).number));

    PreviewDoc().LoadFromSettings();
    FillFontGrid();
    DrawPreview();
}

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
    FillFontGrid();
}

void TfrmSetup::cblLineSizeChange()
{
    bool ok = false;
    const int value = cblLineSize->currentText().toInt(&ok);
    if (!ok)
        return;
    Setting(Key::LineSize).number = value;
    DrawPreview();
}

void TfrmSetup::cblCondens17Change()
{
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
    if (sagridFont->currentRow() < 0)
        sagridFont->setCurrentCell(0, 0);
}

void TfrmSetup::sagridFontDblClick()
{
    // Rows count from the header row, as the style list numbers them.
    const int row = sagridFont->currentRow() + 1;
    if (row < 1)
        return;
    const int slot = SlotOfRow(rbModeStretch->isChecked(), row - 1);
    if (slot >= kSlotCount)
        return;
    QFont chosen;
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
    target.size = font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF());
}

void TfrmSetup::DrawPreview()
{
    TxtDoc &doc = PreviewDoc();
    ImageBitmap &bitmap = *bitmap_;
    // Each drawing starts from the size the previous one ended with, so the
    // preview never gets narrower while the dialog is open.
    bitmap.SetSize(0, 0);
    bitmap.SetSize(imgShow->width(), imgShow->height());

    doc.BeginDraw(&bitmap.GetCanvas());
    // Made again on the first line, with the margins below.
    doc.FreeFonts();
    doc.offsetX = 0;
    doc.offsetY = 0;
    doc.codePage = CodePage::Windows1250;
    doc.lineSize = Setting(Key::LineSize).number;
    doc.condens17 = Setting(Key::Condens17).number;
    doc.pageWidth = kPreviewMaxWidth;

    if (Setting(Key::Escp).number == kEscpAlways) {
        DrawEscpPreview();
        return;
    }

    // The first pass finds the size, the second draws onto the sized bitmap.
    for (int pass = 0; pass < 2; ++pass) {
        for (int j = 0; j < kSlotCount; ++j) {
            doc.line = PreviewSampleLine(doc, j);
            if (j == Slot::HIGH || j == Slot::BIG)
                doc.NextLine(0);
            doc.RenderLine();
            if (bitmap.Width() < doc.x)
                bitmap.SetSize(std::min(doc.x, kPreviewMaxWidth), bitmap.Height());
            doc.NextLine(0);
        }
        doc.NextLine(0);
        bitmap.SetSize(bitmap.Width(), doc.y);
        doc.NextLine(1);
    }

    // The image takes its bitmap's size whenever both sides are above 0.
    if (bitmap.Width() > 0 && bitmap.Height() > 0) {
        imgShow->resize(bitmap.Width(), bitmap.Height());
        imgShow->setPixmap(QPixmap::fromImage(bitmap.Image()));
    }
}

void TfrmSetup::DrawEscpPreview()
{
    TxtDoc &doc = PreviewDoc();
    ImageBitmap &bitmap = *bitmap_;
    std::string sample;
    for (int j = 0; j < kSlotCount; ++j) {
        sample += PreviewEscpSampleLine(doc, j);
        // Double height takes the next line too.
        if (j == Slot::HIGH || j == Slot::BIG)
            sample += "\n";
    }
    doc.pageHeight = 0;
    // The first pass finds the size, the second draws onto the sized bitmap.
    for (int pass = 0; pass < 2; ++pass) {
        doc.BeginDraw(&bitmap.GetCanvas());
        EscpReader reader(doc, sample);
        while (reader.Next())
            continue;
        bitmap.SetSize(std::max(bitmap.Width(), reader.DrawnRight()),
                       reader.CurrentY() + doc.canvas->PixelsPerInch() / 6);
    }
    if (bitmap.Width() > 0 && bitmap.Height() > 0) {
        imgShow->resize(bitmap.Width(), bitmap.Height());
        imgShow->setPixmap(QPixmap::fromImage(bitmap.Image()));
    }
}

std::optional<int32_t> TfrmSetup::ReadClampedNumber(const QLineEdit *edit, int min, int max,
                                                    int scale) const
{
    const QString text = edit->text();
    double value = 0;
    if (scale == 1) {
        // Trimmed first: the edit box may hold white space beyond ASCII.
        value = double(LenientInteger(text.trimmed().toStdString()));
    } else {
        const std::optional<double> number = DecimalNumber(text);
        if (!number)
            return std::nullopt;
        value = std::trunc(*number * scale);
    }
    if (value < min)
        return min;
    if (value > max)
        return max;
    return int32_t(value);
}

void TfrmSetup::btnSaveClick()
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
        return;
    }
    Setting(Key::OffsetY).number = *offsetY;
    const std::optional<int32_t> offsetX = ReadClampedNumber(edOffsetX, 0, 99, 10);
    if (!offsetX) {
        ReportNotANumber(edOffsetX->text(), false);
        return;
    }
    Setting(Key::OffsetX).number = *offsetX;
    Setting(Key::Timer).number = ReadClampedNumber(edInterval, 1, 999, 1).value_or(1);

    bool ok = false;
    const int lineSize = cblLineSize->currentText().toInt(&ok);
    if (!ok) {
        ReportNotANumber(cblLineSize->currentText(), true);
        return;
    }
    Setting(Key::LineSize).number = lineSize;
    Setting(Key::Condens17).number = cblCondens17->currentIndex();
}

bool TfrmSetup::BrowsePath(SettingEntry &entry)
{
    const std::string &text = entry.text;
    std::string trimmed = text;
    if (!trimmed.empty() && IsFolderSeparator(trimmed.back()))
        trimmed.pop_back();
    const std::string folder = trimmed.substr(0, FolderLength(trimmed));
    std::string name = text.substr(FolderLength(text));
    if (name.empty())
        name = "*.*";

    QString chosen;
    if (!SetupDialogBoxes().SelectPath(this, QFile::decodeName(QByteArray::fromStdString(folder)),
                                       QFile::decodeName(QByteArray::fromStdString(name)), &chosen))
        return false;

    const QByteArray path = QFile::encodeName(chosen);
    if (std::size_t(path.size()) > kValueRoom) {
        Messages().Show(
            u"Cesta „%1“ je príliš dlhá: zmestí sa najviac %2 bajtov, má %3."_s.arg(chosen)
                .arg(kValueRoom)
                .arg(path.size()),
            u"Velotyp"_s, MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    // A system folder, or every file of the home folder, holds no printouts:
    // they would be printed and then deleted.
    const std::string refusal = PatternRefusal(path.toStdString());
    if (!refusal.empty()) {
        Messages().Show(
            u"Cesta „%1“ sa nepoužije: %2."_s.arg(chosen, QString::fromStdString(refusal)),
            u"Velotyp"_s, MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    entry.text = path.toStdString();
    return true;
}

void TfrmSetup::btnEditClick()
{
    const int r = sagridPath->currentRow();
    if (r >= 0 && r < kPathCount && BrowsePath(PathEntry(r)))
        SetCell(sagridPath, r, 0, QFile::decodeName(QByteArray::fromStdString(PathEntry(r).text)));
}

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
    for (int i = r; i <= n - 2; ++i) {
        SetCell(sagridPath, i, 0, CellText(sagridPath, i + 1, 0));
        PathEntry(i).text = PathEntry(i + 1).text;
    }
    if (n > 1) {
        sagridPath->setRowCount(n - 1);
        PathEntry(n - 1).text.clear();
    }
}
