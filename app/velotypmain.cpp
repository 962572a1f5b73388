#include "app/velotypmain.h"

#include "platform/messages.h"

#include "app/application.h"
#include "app/historywindow.h"
#include "app/previewwindow.h"
#include "app/trayimages.h"
#include "app/watchedfolders.h"
#include "platform/leftovers.h"
#include "platform/printer.h"
#include "service/pagerange.h"
#include "settings/settings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QToolButton>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// The tray check repeats this often until a notification area exists.
constexpr int kTrayCheckMs = 1000;
const QColor kMaroon(0x80, 0x00, 0x00);

// The about line is kept in the program's data scrambled: 128 bytes, each
// UTF-8 byte of the text XOR a one-byte key, the rest of the room the key
// itself (zero once restored).
constexpr unsigned char kAboutKey = 0xA7;
constexpr std::size_t kAboutRoom = 128;

template <std::size_t N>
constexpr std::array<unsigned char, kAboutRoom> Scramble(const char8_t (&text)[N])
{
    static_assert(N <= kAboutRoom, "the about text must fit its 128 bytes");
    std::array<unsigned char, kAboutRoom> out{};
    for (std::size_t i = 0; i < kAboutRoom; ++i)
        out[i] = static_cast<unsigned char>((i + 1 < N ? text[i] : 0) ^ kAboutKey);
    return out;
}

constexpr auto kAboutScrambled =
    Scramble(u8"Velotyp " VELOTYP_VERSION " \u00a9 2026 t\u00edm Velotyp");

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

QString AboutText()
{
    std::array<char, kAboutRoom> plain{};
    for (std::size_t i = 0; i < kAboutRoom; ++i)
        plain[i] = static_cast<char>(kAboutScrambled[i] ^ kAboutKey);
    return QString::fromUtf8(plain.data(), qstrnlen(plain.data(), kAboutRoom));
}

void PrinterComboBox::showPopup()
{
    Q_EMIT dropDown();
    QComboBox::showPopup();
}

TfrmMain::TfrmMain(class Printer &printer, PrinterSetupDialog setupDialog)
    : printer_(printer), setupDialog_(std::move(setupDialog)), queue_(CreateControls()),
      service_(*this, queue_, *this, printer)
{
    ChooseIniPath(
        IniPathFor(QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString()));
}

TfrmMain::~TfrmMain()
{
    service_.StartPollTimer(0);
    if (icoTray)
        icoTray->hide();
}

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

    // Attached to the icon in name only: no mouse action opens it.
    pmnuTray = new QMenu(this);
    pmnuTray->setObjectName(u"pmnuTray"_s);
    pmniRestore = pmnuTray->addAction(u"Zobraziť Velotyp"_s);
    pmniPause = pmnuTray->addAction(u"Pozastaviť"_s);
    pmniClose = pmnuTray->addAction(u"Ukončiť"_s);

    pmnuFile = new QMenu(this);
    pmnuFile->setObjectName(u"pmnuFile"_s);
    pmniDelete = pmnuFile->addAction(u"Zmazať súbor (Ctrl-Del)"_s);
    pmniDeleteAll = pmnuFile->addAction(u"Zmazať všetky súbory"_s);
    auto *pmniPreview = new QAction(u"Náhľad… (Enter)"_s, pmnuFile);
    pmnuFile->insertAction(pmniDelete, pmniPreview);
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

    connect(pmniDelete, &QAction::triggered, this,
            [this] { Guarded([this] { pmniDeleteClick(); }); });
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

void TfrmMain::FormCreate()
{
    FillPrinterList();

    queue_.SetRow(0, QFile::encodeName(u"Súbor"_s).toStdString(), u"kB"_s);
    const int sizeWidth = queue_.TextWidth(u"100000"_s);
    queue_.SetColumnWidth(1, sizeWidth);
    queue_.SetColumnWidth(0, tblFiles->width() - sizeWidth);
    queue_.SetRowCount(1);

    LoadSettings();
    // A job killed in its middle left its spool folder and PDF part behind.
    RemoveLeftovers(QDir::tempPath(), PdfFolder());
    SelectPrinter(QString::fromUtf8(Setting(Key::Printer).text));
    StartPollTimer(Setting(Key::Timer).number);
    lblAbout->setText(AboutText());
    // The icon shows the true state from the moment it appears, not the
    // paused image until the first job.
    ShowTrayState();
    TimerSysTrayTimer();
}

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

void TfrmMain::btnHideClick()
{
    // Posted, like the title bar's minimise request.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isVisible())
                setWindowState(windowState() | Qt::WindowMinimized);
        },
        Qt::QueuedConnection);
}

void TfrmMain::btnSetupClick() { ::btnSetupClick(this, *this); }

void TfrmMain::btnPauseClick()
{
    SetPaused(IsPaused() == PauseState::Running ? PauseState::Paused : PauseState::Running);
}

void TfrmMain::pmniRestoreClick() { RestoreFromTray(); }

void TfrmMain::pmniCloseClick() { close(); }

void TfrmMain::icoTrayActivated(int reason)
{
    if (reason == QSystemTrayIcon::DoubleClick)
        RestoreFromTray();
}

TfrmHistory *TfrmMain::HistoryWindow() const { return frmHistory_; }

void TfrmMain::ShowHistory()
{
    if (!frmHistory_) {
        frmHistory_ = new TfrmHistory(this);
        frmHistory_->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        frmHistory_->Reload();
    }
    frmHistory_->show();
    frmHistory_->raise();
    frmHistory_->activateWindow();
    frmHistory_->edFilter->setFocus();
}

void TfrmMain::RestoreFromTray()
{
    showNormal();
    raise();
    activateWindow();
}

void TfrmMain::TimerSysTrayTimer()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    icoTray->setVisible(true);
    ShowTrayIcon(Setting(Key::TrayIcon).number != 0);
    if (PollTimerSeconds() != 0 && Setting(Key::Minimize).number != 0)
        btnHideClick();
    TimerSysTray->stop();
}

void TfrmMain::ShowTrayIcon(bool visible)
{
    if (icoTray->isVisible() != visible)
        icoTray->setVisible(visible);
}

bool TfrmMain::TrayIconVisible() const { return icoTray->isVisible(); }

void TfrmMain::SetPaused(PauseState state)
{
    if (state != pauseState_) {
        pauseState_ = state;
        const bool paused = state == PauseState::Paused;
        QPalette palette = btnPause->palette();
        palette.setColor(QPalette::ButtonText,
                         paused ? kMaroon : QGuiApplication::palette().color(QPalette::WindowText));
        btnPause->setPalette(palette);
        btnPause->setText(paused ? u"&Pokračovať"_s : u"&Pozastaviť"_s);
        pmniPause->setText(btnPause->text());
    }
    ShowTrayState();
    ShowProblems();
}

void TfrmMain::SetTrayImage(TrayImageId image)
{
    trayIconIndex_ = image;
    const int index = int(image);
    if (index < 0 || index >= imgTrayIcons.size())
        return;
    icoTray->setIcon(problems_ && !problems_->Empty() ? ProblemBoard::Marked(imgTrayIcons[index])
                                                      : imgTrayIcons[index]);
}

void TfrmMain::ShowTrayState()
{
    SetTrayImage(IsPaused() == PauseState::Paused ? TrayImageId::Paused : TrayImageId::Running);
}

void TfrmMain::SetStatusCaption(const QString &caption)
{
    statusCaption_ = caption;
    ShowProblems();
}

void TfrmMain::SetWaitHint(const QString &hint)
{
    waitHint_ = hint;
    ShowProblems();
}

void TfrmMain::FilePrinted(const QString &name)
{
    lastPrinted_ = name + u" o "_s + QTime::currentTime().toString(u"H:mm"_s);
}

void TfrmMain::ShowProblems()
{
    // The watched folders: a missing one is a cause like any other, and it
    // goes once the folder is back.
    const std::vector<WatchedFolder> watched = WatchedFolders();
    QStringList folders;
    for (const WatchedFolder &folder : watched) {
        folders << WatchedFolderLine(folder);
        const QString key = u"folder:"_s + folder.folder;
        if (folder.missing)
            ReportProblem(key, u"Sledovaný priečinok %1 chýba."_s.arg(folder.folder), QString());
        else
            ClearProblem(key);
    }
    lblWatched_->setText(u"Sledované priečinky:\n"_s + folders.join(u'\n'));
    lblWatched_->setVisible(queue_.RowCount() <= 1);
    tblFiles->setToolTip(lblWatched_->text());

    const QStringList problems = Problems();
    QString status = statusCaption_;
    if (!problems.isEmpty())
        status += (status.isEmpty() ? QString() : u" \u2013 "_s) + problems.first();
    // A group box takes '&' as an access key; file names in the status line
    // must show it as it is.
    grpFiles->setTitle(status.replace(u'&', u"&&"_s));
    // The hint of a minimised window is all the user sees of a stuck queue.
    QStringList tip{u"Modul Velotyp – "_s
                    + (IsPaused() == PauseState::Paused ? u"tlač pozastavená"_s : u"tlačí"_s)};
    tip << u"Tlačiareň: "_s + cbxPrnList->currentText();
    for (const QString &folder : folders)
        tip << u"Sleduje: "_s + folder;
    if (!lastPrinted_.isEmpty())
        tip << u"Naposledy: "_s + lastPrinted_;
    if (!waitHint_.isEmpty())
        tip << waitHint_;
    tip << problems;
    icoTray->setToolTip(tip.join(u'\n'));
    SetTrayImage(trayIconIndex_);
}

QStringList TfrmMain::Problems() const { return problems_ ? problems_->Lines() : QStringList(); }

// Without a display nobody sees a window, a tray or a notification: the
// console boxes say it all, as for any other host.
void TfrmMain::ReportProblem(const QString &key, const QString &text, const QString &boxCaption)
{
    if (!Messages().Attended())
        ServiceHost::ReportProblem(key, text, boxCaption);
    else
        problems_->Report(key, text, boxCaption);
}

void TfrmMain::ClearProblem(const QString &key) { problems_->Clear(key); }

RetryAnswer TfrmMain::AskRetry(const std::string &name, const QString &question)
{
    if (!Messages().Attended())
        return ServiceHost::AskRetry(name, question);
    return problems_->AskRetry(name, question);
}

RetryAnswer TfrmMain::TakeAnswer(const std::string &name) { return problems_->TakeAnswer(name); }

void TfrmMain::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TfrmMain::Sleep(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

void TfrmMain::StartPollTimer(int seconds) { service_.StartPollTimer(seconds); }

void TfrmMain::ScanAndPrint() { service_.ScanAndPrint(); }

int TfrmMain::Start(int intervalMs) { return startTimer(intervalMs); }

void TfrmMain::Stop(int id) { killTimer(id); }

void TfrmMain::Soon(int delayMs)
{
    // Runs as an expiry of the poll timer would, after the tick that asked.
    QTimer::singleShot(delayMs, this, [this] { timerEvent(nullptr); });
}

void TfrmMain::timerEvent(QTimerEvent *)
{
    // While the report of a failed tick is open, its modal loop still delivers
    // expiries: a tick failing the same way would stack one box on another
    // every interval, without end.
    if (tickErrorShown_)
        return;
    try {
        ScanAndPrint();
    } catch (const std::exception &error) {
        tickErrorShown_ = true;
        ReportError(error);
        tickErrorShown_ = false;
    }
    if (quitPending_ && !service_.Busy())
        QCoreApplication::quit();
}

bool TfrmMain::tblFilesKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Delete && modifiers.testFlag(Qt::ControlModifier)) {
        pmniDeleteClick();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return ShowPreview();
    return false;
}

void TfrmMain::pmniDeleteClick() { service_.DeleteSelected(); }

bool TfrmMain::ShowPreview()
{
    return OpenQueuedPreview(
        this, queue_, [this] { pmniDeleteClick(); },
        [this](const std::string &name, const PageRange &pages) {
            return service_.PrintNow(name, pages);
        });
}

void TfrmMain::pmniDeleteAllClick()
{
    const int files = queue_.RowCount() - 1;
    if (files <= 0 || deleteAllRow_ > 0)
        return;
    const MsgAnswer answer = Messages().Show(
        u"Zmazať všetky súbory vo fronte (%1)?\nZ priečinkov zmiznú, ich kópie ostanú v histórii."_s
            .arg(files),
        u"Velotyp"_s, MsgButtons::YesNo, MsgIcon::None);
    if (answer != MsgAnswer::Yes)
        return;
    deleteAllRow_ = queue_.RowCount() - 1;
    DeleteSomeOfAll();
}

void TfrmMain::DeleteSomeOfAll()
{
    // A slice at a time, from the last row up, so that the window answers
    // between slices however long the queue is; a file that cannot be
    // deleted is passed over with a beep, as one at a time would be.
    QElapsedTimer spent;
    spent.start();
    for (int done = 0;
         deleteAllRow_ >= 1 && done < kDeleteSliceRows && spent.elapsed() < kDeleteSliceMs;
         ++done, --deleteAllRow_) {
        if (deleteAllRow_ >= queue_.RowCount())
            continue;
        queue_.SetSelectedRow(deleteAllRow_);
        service_.DeleteSelected();
    }
    if (deleteAllRow_ >= 1 && !Closing())
        QTimer::singleShot(0, this, [this] { Guarded([this] { DeleteSomeOfAll(); }); });
    else
        deleteAllRow_ = 0;
}

void TfrmMain::tblFilesContextPopup(const QPoint &pos)
{
    const int row = tblFiles->rowAt(pos.y());
    const int column = tblFiles->columnAt(pos.x());
    const int gridRow = row >= 0 && column >= 0 ? row + 1 : -1;
    if (service_.ContextPopupAt(gridRow))
        pmnuFile->popup(tblFiles->viewport()->mapToGlobal(pos));
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // The tray icon reports double clicks of the left button only; those of
    // the other buttons are caught on the icon's own window.
    if (event->type() == QEvent::MouseButtonDblClick && watched->inherits("QSystemTrayIconSys")
        && static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton) {
        RestoreFromTray();
        return true;
    }
    if (watched == tblFiles && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        bool handled = false;
        Guarded([&] { handled = tblFilesKeyDown(key->key(), key->modifiers()); });
        if (handled)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::keyPressEvent(QKeyEvent *event)
{
    // The default button: Enter presses the focused button, else "Skryť".
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto *focused = qobject_cast<QPushButton *>(focusWidget());
        (focused ? focused : btnPrintDoc)->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmMain::FormClose()
{
    StartPollTimer(0);
    closing_ = 1;
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
    QuitWhenIdle();
}

void TfrmMain::QuitWhenIdle()
{
    // A close during a tick runs nested inside it: the event loop may end
    // only once that tick (and the job it runs) has returned.
    if (service_.Busy())
        quitPending_ = true;
    else
        QCoreApplication::quit();
}

void TfrmMain::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)
        && icoTray->isVisible()) {
        // Only the icon remains: no taskbar entry while minimised.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if ((windowState() & Qt::WindowMinimized) && icoTray->isVisible())
                    hide();
            },
            Qt::QueuedConnection);
    }
}
