// The settings dialog's controls, at the places and sizes of the classic
// form, with their handlers connected.

#include "setup/printsetup.h"

#include "settings/settings.h"
#include "setup/setupwidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>

using namespace Qt::StringLiterals;

void TfrmSetup::CreateControls()
{
    // The caption names the INI file that Uložiť writes: an installed program
    // keeps it in the user's configuration folder, not beside itself.
    QString title = u"Velotyp - nastavenie parametrov"_s;
    // The path is shown under "~" when it lies inside the home folder: /home/u/.config/v.ini shows
    // as ~/.config/v.ini. The appended '/' keeps /home/ux from counting as inside /home/u.
    QString ini = QFile::decodeName(QByteArray::fromStdString(Settings().iniPath));
    if (!ini.isEmpty()) {
        const QString home = QDir::homePath();
        if (home != u"/"_s && ini.startsWith(home + u'/'))
            ini = u'~' + ini.mid(home.size());
        // "[*]" would be taken for the placeholder of unsaved changes.
        title += u" ("_s + ini.replace(u"[*]"_s, u"[*][*]"_s) + u')';
    }
    setWindowTitle(title);
    // Only the title, the system menu and the close box are kept. Together with setFixedSize, this
    // means the dialog cannot be resized.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                   | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(DialogFont());
    setFixedSize(516, 416);
    move(193, 190);

    btnSave = new QPushButton(u"&Uložiť"_s, this);
    btnSave->setGeometry(430, 386, 81, 25);
    // Enter presses Uložiť, and so runs its checks.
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
    // The font button sits above the graphic button (y 15 against 32) even though it is created
    // later; tabOrder below follows the screen order.
    rbModeStretch = new QRadioButton(u"&Grafický režim"_s, grpMode);
    rbModeStretch->setGeometry(8, 32, 113, 17);
    rbModeFont = new QRadioButton(u"&Windows písma "_s, grpMode);
    rbModeFont->setGeometry(8, 15, 113, 17);

    grpFont = new QGroupBox(u"&Vlastnosti písma"_s, this);
    grpFont->setGeometry(182, 8, 330, 249);
    // Child geometry is relative to the group box, so moving a box moves its controls with it.
    sagridFont = MakeGrid(grpFont, 2);
    sagridFont->setGeometry(8, 16, 313, 73);
    sagridFont->horizontalHeader()->setFixedHeight(kRowHeight);
    sagridFont->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Created in grpMode with the text "5" before its label; Label3 is tied to it further down.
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
    // Each pattern's own printer and settings, from the path list's menu.
    sagridPath->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *pmniRoute = new QAction(u"&Vlastnosti cesty…"_s, sagridPath);
    pmniRoute->setObjectName(u"pmniRoute"_s);
    sagridPath->addAction(pmniRoute);
    connect(pmniRoute, &QAction::triggered, this, &TfrmSetup::pmniRouteClick);

    btnApply = new QPushButton(u"&Použiť"_s, this);
    btnApply->setGeometry(342, 386, 80, 25);

    cbtMinimize = new QCheckBox(u"&Minimalizovať po štarte"_s, this);
    cbtMinimize->setGeometry(8, 377, 176, 21);

    edOffsetY = new QLineEdit(u"0,0"_s, grpMode);
    edOffsetY->setGeometry(120, 97, 41, 21);
    edOffsetX = new QLineEdit(u"0,0"_s, grpMode);
    edOffsetX->setGeometry(120, 120, 41, 21);
    // Passing the edit as the buddy gives it the focus when the label's mnemonic is pressed.
    Label1 = MakeLabel(u"&Horný okraj [cm]:"_s, grpMode, 8, 101, edOffsetY);
    Label2 = MakeLabel(u"Ľavý okraj [cm]:"_s, grpMode, 8, 125, edOffsetX);

    scrlBox = new QScrollArea(grpFont);
    scrlBox->setGeometry(8, 88, 313, 159);
    // The scroll area does not resize the label, so the label keeps the preview's size and the
    // area scrolls over it; ShowPreview sets that size.
    scrlBox->setWidgetResizable(false);
    scrlBox->setFocusPolicy(Qt::TabFocus);
    // The label has no parent until setWidget, which reparents it into the scroll area, so it is
    // deleted with the dialog.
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
    // The same four languages, in the same order, as the route dialog's Jazyk choices.
    cblEscp->addItems({u"Vlastný"_s, u"ESC/P"_s, u"Auto"_s, u"PCL"_s});
    cblEscp->setGeometry(104, 28, 60, 20);
    lblEscp = MakeLabel(u"&Jazyk:"_s, grpCP, 106, 12, cblEscp);
    // Below it, the pins of the ESC/P printer the files were written for.
    cblEscpPins = new QComboBox(grpCP);
    cblEscpPins->addItems({u"Auto"_s, u"9 ihiel"_s, u"24 ihiel"_s});
    cblEscpPins->setGeometry(104, 49, 60, 20);
    cblEscpPins->setToolTip(u"Ihly tlačiarne ESC/P"_s);

    // Each group box takes tab focus of its own, so Tab stops at every group.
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
    // Links neighbours pairwise: the 27 entries make 26 setTabOrder calls, from grpCP to btnSave.
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);

    connect(rbModeStretch, &QRadioButton::clicked, this, &TfrmSetup::rbModeStretchClick);
    // Both mode buttons call the same handler, so it runs whichever mode is chosen.
    connect(rbModeFont, &QRadioButton::clicked, this, &TfrmSetup::rbModeStretchClick);
    // activated: only the user's choice, as the list's change event.
    connect(cblLineSize, &QComboBox::activated, this, &TfrmSetup::cblLineSizeChange);
    connect(cblCondens17, &QComboBox::activated, this, &TfrmSetup::cblCondens17Change);
    connect(cblEscp, &QComboBox::activated, this, &TfrmSetup::cblEscpChange);
    connect(cblEscpPins, &QComboBox::activated, this, &TfrmSetup::cblEscpPinsChange);
    connect(sagridFont, &QTableWidget::cellDoubleClicked, this, &TfrmSetup::sagridFontDblClick);
    // A double click on a pattern does what Zmeniť does. The row and column arguments are dropped,
    // because btnEditClick takes none.
    connect(sagridPath, &QTableWidget::cellDoubleClicked, this, &TfrmSetup::btnEditClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmSetup::btnEditClick);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmSetup::btnAddClick);
    connect(btnRemove, &QPushButton::clicked, this, &TfrmSetup::btnRemoveClick);
    // A field that holds no number keeps the dialog open on it, with what
    // was typed elsewhere.
    connect(btnSave, &QPushButton::clicked, this, [this] {
        // When btnSaveClick returns false, the dialog stays open. Otherwise the result, kSetupSave
        // (1) or kSetupApply (6), tells btnSetupClick whether to write the INI file as well.
        if (btnSaveClick())
            done(kSetupSave);
    });
    connect(btnApply, &QPushButton::clicked, this, [this] {
        if (btnSaveClick())
            done(kSetupApply);
    });
    // Typing removes the invalid mark that btnSaveClick may have left on the field.
    for (QLineEdit *edit : {edOffsetY, edOffsetX, edInterval})
        connect(edit, &QLineEdit::textEdited, edit, [edit] { MarkValid(edit); });
    connect(cblLineSize, &QComboBox::currentTextChanged, cblLineSize,
            [this] { MarkValid(cblLineSize); });
    // Closes with kSetupCancel without storing anything, the same result that reject gives for Esc
    // and the close box.
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(kSetupCancel); });
}
