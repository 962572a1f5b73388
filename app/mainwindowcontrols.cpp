// The main window's controls, menus and tray icon, built and wired once.

#include "app/velotypmain.h"

#include "app/application.h"
#include "app/trayimages.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The tray check repeats this often until a notification area exists.
constexpr int kTrayCheckMs = 1000;

QFont WindowFont()
{
    // "MS Sans Serif" at 11 pixels; Liberation Sans stands in where it is missing.
    QFont font;
    font.setFamilies({u"MS Sans Serif"_s, u"Liberation Sans"_s});
    font.setPixelSize(11);
    return font;
}

QFont AboutFont()
{
    QFont font;
    font.setFamilies({u"Arial"_s, u"Liberation Sans"_s});
    font.setPixelSize(11);
    return font;
}

QPushButton *MakeButton(QWidget *parent, const QString &name, const QString &caption,
                        const QRect &geometry)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
}

} // namespace

QTableView &TfrmMain::CreateControls()
{
    setObjectName(u"frmMain"_s);
    setWindowTitle(u"Velotyp pre Windows"_s);
    // The taskbar button names the application, not the window's caption.
    setWindowIconText(u"Velotyp"_s);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(450, 227);
    setContentsMargins(1, 1, 1, 1);
    move(192, 107);
    setFont(WindowFont());

    grpPrinter = new QGroupBox(u"Tlačiareň"_s, this);
    grpPrinter->setObjectName(u"grpPrinter"_s);
    grpPrinter->setGeometry(8, 0, 441, 49);
    cbxPrnList = new PrinterComboBox(grpPrinter);
    cbxPrnList->setObjectName(u"cbxPrnList"_s);
    cbxPrnList->setGeometry(8, 16, 321, 21);
    btnSetupPrn = MakeButton(grpPrinter, u"btnSetupPrn"_s, u"&Vlastnosti"_s, {344, 16, 89, 23});

    grpFiles = new QGroupBox(u"Súbory"_s, this);
    grpFiles->setObjectName(u"grpFiles"_s);
    grpFiles->setGeometry(8, 48, 441, 145);
    tblFiles = new QTableView(grpFiles);
    tblFiles->setObjectName(u"tblFiles"_s);
    tblFiles->setGeometry(8, 16, 425, 121);
    tblFiles->verticalHeader()->hide();
    tblFiles->verticalHeader()->setMinimumSectionSize(QueueTable::kRowHeight);
    tblFiles->verticalHeader()->setDefaultSectionSize(QueueTable::kRowHeight);
    tblFiles->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tblFiles->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tblFiles->horizontalHeader()->setStretchLastSection(false);
    tblFiles->horizontalHeader()->setHighlightSections(false);
    tblFiles->horizontalHeader()->setSectionsClickable(false);
    tblFiles->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tblFiles->horizontalHeader()->setFixedHeight(QueueTable::kRowHeight + 1);
    tblFiles->horizontalHeader()->setContextMenuPolicy(Qt::PreventContextMenu);
    tblFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    tblFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tblFiles->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tblFiles->setWordWrap(false);
    // A long path keeps its file name in sight: cut in the middle, not at the end.
    tblFiles->setTextElideMode(Qt::ElideMiddle);
    tblFiles->setCornerButtonEnabled(false);
    tblFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    // Tab leaves the grid for the next control instead of moving between cells.
    tblFiles->setTabKeyNavigation(false);

    lblAbout = new QLabel(this);
    lblAbout->setObjectName(u"lblAbout"_s);
    lblAbout->setGeometry(9, 211, 161, 13);
    lblAbout->setFont(AboutFont());

    btnSetup = MakeButton(this, u"btnSetup"_s, u"&Nastavenia"_s, {168, 200, 89, 24});
    btnPause = MakeButton(this, u"btnPause"_s, u"&Pozastaviť"_s, {265, 200, 89, 24});
    btnPause->setFont(WindowFont());
    btnPrintDoc = MakeButton(this, u"btnPrintDoc"_s, u"&Skryť"_s, {360, 200, 89, 24});
    btnPrintDoc->setDefault(true);

    setTabOrder(tblFiles, btnPrintDoc);
    setTabOrder(btnPrintDoc, btnPause);
    setTabOrder(btnPause, btnSetup);
    setTabOrder(btnSetup, cbxPrnList);
    setTabOrder(cbxPrnList, btnSetupPrn);
    tblFiles->setFocus();

    imgTrayIcons = TrayIcons();
    icoTray = new QSystemTrayIcon(imgTrayIcons.value(int(trayIconIndex_)), this);
    icoTray->setObjectName(u"icoTray"_s);
    icoTray->setToolTip(u"Modul Velotyp"_s);
    // Where the printouts come from, said where a new user looks: over the
    // empty queue. Clicks go through to the table.
    lblWatched_ = new QLabel(tblFiles->viewport());
    lblWatched_->setObjectName(u"lblWatched"_s);
    lblWatched_->setGeometry(4, QueueTable::kRowHeight + 4, 415, 95);
    lblWatched_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblWatched_->setTextFormat(Qt::PlainText);
    lblWatched_->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblWatched_->setForegroundRole(QPalette::PlaceholderText);

    problems_ = std::make_unique<ProblemBoard>(
        *this, *icoTray, [this] { ShowProblems(); }, [this] { Soon(0); });

    pmnuTray = new QMenu(this);
    pmnuTray->setObjectName(u"pmnuTray"_s);
    pmniRestore = pmnuTray->addAction(u"Zobraziť Velotyp"_s);
    pmniPause = pmnuTray->addAction(u"Pozastaviť"_s);
    pmniTrayHistory = pmnuTray->addAction(u"História…"_s);
    pmniTraySetup = pmnuTray->addAction(u"Nastavenia…"_s);
    pmnuTray->addSeparator();
    pmniClose = pmnuTray->addAction(u"Ukončiť"_s);
    // The right button opens it on every kind of tray: an embedded icon pops
    // it up itself, a tray that speaks over the session bus is handed it.
    icoTray->setContextMenu(pmnuTray);

    pmnuFile = new QMenu(this);
    pmnuFile->setObjectName(u"pmnuFile"_s);
    pmniDelete = pmnuFile->addAction(u"Zmazať súbor (Ctrl-Del)"_s);
    pmniDeleteAll = pmnuFile->addAction(u"Zmazať všetky súbory"_s);
    auto *pmniPreview = new QAction(u"Náhľad… (Enter)"_s, pmnuFile);
    pmnuFile->insertAction(pmniDelete, pmniPreview);
    // Shown only for a file that waits for the user's decision.
    pmniPrintHeld = new QAction(u"Vytlačiť"_s, pmnuFile);
    pmniPrintHeld->setObjectName(u"pmniPrintHeld"_s);
    pmniPrintHeld->setVisible(false);
    pmnuFile->insertAction(pmniDelete, pmniPrintHeld);
    connect(pmniPreview, &QAction::triggered, this, [this] { ShowPreview(); });
    connect(tblFiles, &QAbstractItemView::doubleClicked, this, [this] { ShowPreview(); });
    pmnuFile->addSeparator();
    // The key shown, not bound: the window's own shortcut below handles it.
    // Shortcuts written as the menu's first item writes them.
    pmniHistory = pmnuFile->addAction(u"História… (Ctrl-H)"_s);

    // The way to the history by mouse even with an empty queue, whose context
    // menu does not open: a small button in the free strip above the about
    // line, out of the tab order the window already has.
    btnHistory = new QToolButton(this);
    btnHistory->setObjectName(u"btnHistory"_s);
    btnHistory->setText(u"História…"_s);
    btnHistory->setAutoRaise(true);
    btnHistory->setFocusPolicy(Qt::NoFocus);
    btnHistory->setFont(AboutFont());
    btnHistory->setToolTip(u"História tlače (Ctrl-H)"_s);
    btnHistory->setGeometry(8, 194, 80, 16);
    auto *historyKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    connect(historyKey, &QShortcut::activated, this, [this] { ShowHistory(); });
    connect(btnHistory, &QToolButton::clicked, this, [this] { ShowHistory(); });
    connect(pmniHistory, &QAction::triggered, this, [this] { ShowHistory(); });

    TimerSysTray = new QTimer(this);
    TimerSysTray->setObjectName(u"TimerSysTray"_s);
    TimerSysTray->setInterval(kTrayCheckMs);

    connect(cbxPrnList, &PrinterComboBox::dropDown, this,
            [this] { Guarded([this] { cbxPrnListDropDown(); }); });
    connect(cbxPrnList, &QComboBox::activated, this,
            [this](int index) { Guarded([this, index] { cbxPrnListChange(index); }); });
    connect(btnSetupPrn, &QPushButton::clicked, this,
            [this] { Guarded([this] { btnSetupPrnClick(); }); });
    connect(btnPrintDoc, &QPushButton::clicked, this, [this] { btnHideClick(); });
    connect(btnSetup, &QPushButton::clicked, this,
            [this] { Guarded([this] { btnSetupClick(); }); });
    connect(btnPause, &QPushButton::clicked, this, [this] { btnPauseClick(); });
    connect(pmniPause, &QAction::triggered, this, [this] { btnPauseClick(); });
    connect(pmniRestore, &QAction::triggered, this, [this] { pmniRestoreClick(); });
    connect(pmniClose, &QAction::triggered, this, [this] { pmniCloseClick(); });
    connect(pmniTrayHistory, &QAction::triggered, this, [this] { ShowHistory(); });
    connect(pmniTraySetup, &QAction::triggered, this,
            [this] { Guarded([this] { pmniTraySetupClick(); }); });

    connect(pmniDelete, &QAction::triggered, this,
            [this] { Guarded([this] { pmniDeleteClick(); }); });
    connect(pmniPrintHeld, &QAction::triggered, this,
            [this] { Guarded([this] { pmniPrintHeldClick(); }); });
    connect(pmniDeleteAll, &QAction::triggered, this,
            [this] { Guarded([this] { pmniDeleteAllClick(); }); });
    connect(tblFiles, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { Guarded([this, pos] { tblFilesContextPopup(pos); }); });
    connect(TimerSysTray, &QTimer::timeout, this,
            [this] { Guarded([this] { TimerSysTrayTimer(); }); });
    connect(icoTray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) { icoTrayActivated(why); });

    TimerSysTray->start();
    // Sees the grid's keys and the tray icon window's double clicks.
    qApp->installEventFilter(this);
    return *tblFiles;
}
