#include "app/velotypmain.h"

#include "app/application.h"
#include "app/historywindow.h"
#include "platform/leftovers.h"
#include "service/routing.h"
#include "settings/settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QThread>
#include <QTimer>

using namespace Qt::StringLiterals;

TfrmMain::TfrmMain(class Printer &printer, PrinterSetupDialog setupDialog, PrinterSheet sheetOf)
    : printer_(printer), setupDialog_(std::move(setupDialog)), sheetOf_(std::move(sheetOf)),
      queue_(CreateControls()), service_(*this, queue_, *this, printer)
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

void TfrmMain::FormCreate()
{
    FillPrinterList();

    queue_.SetRow(0, QFile::encodeName(u"Súbor"_s).toStdString(), u"kB"_s);
    queue_.SetToolTip(
        [this](const std::string &name) { return RouteCaption(name, printer_.PrinterName()); });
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

void TfrmMain::btnSetupClick() { ::btnSetupClick(this, *this); }

void TfrmMain::btnPauseClick()
{
    SetPaused(IsPaused() == PauseState::Running ? PauseState::Paused : PauseState::Running);
}

TfrmHistory *TfrmMain::HistoryWindow() const { return frmHistory_; }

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
