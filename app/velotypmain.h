#pragma once

// The main window: printer choice, pause, the queue grid, the tray icon and the
// poll timer. It is the service host and the tick timer of the print service,
// and holds the queue grid over its file table.

#include "app/abouttext.h"
#include "app/problemboard.h"
#include "app/queuetable.h"
#include "platform/pagelayout.h"
#include "platform/timer.h"
#include "service/pollservice.h"
#include "service/servicehost.h"
#include "setup/printsetup.h"

#include <QComboBox>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class Printer;
class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QTableView;
class QTimer;
class QToolButton;
class TfrmHistory;

// A combo box that tells its owner just before its list opens.
class PrinterComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
Q_SIGNALS:
    void dropDown();
};

// What the window needs of the printer beyond the printer object: the system's
// printer setup dialog for the current printer. Returns whether the user
// confirmed it; the confirmed choices then apply to the following jobs.
using PrinterSetupDialog = std::function<bool(QWidget *parent)>;
// The sheet a job on the printer called name is drawn on, as that job lays
// it out, for the preview.
using PrinterSheet = std::function<PageLayout(const QString &name)>;

class TfrmMain : public QWidget, public ServiceHost, public TickTimer, public SetupHost {
    Q_OBJECT
public:
    // Builds the controls and computes the INI path; FormCreate does the rest.
    // "class": the settings table names an entry Printer too.
    explicit TfrmMain(class Printer &printer, PrinterSetupDialog setupDialog = {},
                      PrinterSheet sheetOf = {});
    ~TfrmMain() override;

    // The start-up steps: printer list, queue header, settings, stored printer,
    // poll timer, about text, first tray check.
    void FormCreate();

    void SelectPrinter(const QString &name);

    // The poll timer (interval from the Timer setting) and the tick.
    void StartPollTimer(int seconds) override;
    int PollTimerSeconds() const { return service_.PollTimerSeconds(); }
    void ScanAndPrint();
    PollService &Service() { return service_; }

    void ShowTrayIcon(bool visible) override;
    void SetSetupOpen(bool open) override { service_.SetSetupOpen(open); }
    QStringList PrinterNames() override;
    bool PrintsColour() override;
    bool TrayIconVisible() const;

    // ServiceHost
    PauseState IsPaused() override { return pauseState_; }
    void SetPaused(PauseState paused) override;
    bool Closing() override { return closing_ != 0; }
    TrayImageId TrayImage() override { return trayIconIndex_; }
    void SetTrayImage(TrayImageId image) override;
    void ShowTrayState() override;
    void SetStatusCaption(const QString &caption) override;
    void SetWaitHint(const QString &hint) override;
    void SetHeldFiles(int files) override;
    void FilePrinted(const QString &name) override;
    void ReportProblem(const QString &key, const QString &text, const QString &boxCaption) override;
    void ClearProblem(const QString &key) override;
    RetryAnswer AskRetry(const std::string &name, const QString &question) override;
    RetryAnswer TakeAnswer(const std::string &name) override;
    // What holds up printing now, one cause a line; empty when nothing does.
    QStringList Problems() const;
    void ProcessMessages() override;
    void Sleep(int ms) override;

    // The queue grid over tblFiles, as the poll tick sees it.
    QueueTable &Queue() { return queue_; }
    const QueueTable &Queue() const { return queue_; }

    // TickTimer: window timers delivered to timerEvent.
    int Start(int intervalMs) override;
    void Stop(int id) override;
    void Soon(int delayMs) override;

    // Event handlers.
    void FormClose();
    void cbxPrnListDropDown();
    void cbxPrnListChange(int index);
    void btnSetupPrnClick();
    void btnHideClick();
    void btnSetupClick();
    void btnPauseClick();
    void pmniRestoreClick();
    void pmniCloseClick();
    // "Nastavenia…" from the tray: the dialog is modal over the window, so
    // the window comes back first.
    void pmniTraySetupClick();
    void TimerSysTrayTimer();
    bool tblFilesKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void pmniDeleteClick();
    // "Vytlačiť" for a file its route holds: prints it at once, as the
    // preview's "Tlačiť" does.
    void pmniPrintHeldClick();
    // "Náhľad" of the selected file (Enter, double click, context menu);
    // false when no file is selected.
    bool ShowPreview();
    void pmniDeleteAllClick();
    void tblFilesContextPopup(const QPoint &pos);
    // reason: a QSystemTrayIcon::ActivationReason. A click of the left
    // button or a double click restores; the right button opens the menu.
    void icoTrayActivated(int reason);
    // "História…": the window of past printouts, one at a time (Ctrl+H).
    void ShowHistory();
    TfrmHistory *HistoryWindow() const;

    // Controls, named as the form names them.
    QGroupBox *grpPrinter = nullptr;
    PrinterComboBox *cbxPrnList = nullptr;
    QPushButton *btnSetupPrn = nullptr;
    QGroupBox *grpFiles = nullptr;
    QTableView *tblFiles = nullptr;
    QLabel *lblAbout = nullptr;
    QPushButton *btnSetup = nullptr;
    QPushButton *btnPause = nullptr;
    QPushButton *btnPrintDoc = nullptr;
    QList<QIcon> imgTrayIcons;
    QSystemTrayIcon *icoTray = nullptr;
    QMenu *pmnuTray = nullptr;
    QAction *pmniRestore = nullptr;
    QAction *pmniPause = nullptr;
    QAction *pmniClose = nullptr;
    QAction *pmniTrayHistory = nullptr;
    QAction *pmniTraySetup = nullptr;
    QMenu *pmnuFile = nullptr;
    QAction *pmniDelete = nullptr;
    QAction *pmniDeleteAll = nullptr;
    QAction *pmniPrintHeld = nullptr;
    QAction *pmniHistory = nullptr;
    QToolButton *btnHistory = nullptr;
    QTimer *TimerSysTray = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Builds every control and returns the file table, for the queue grid.
    QTableView &CreateControls();
    void FillPrinterList();
    void RestoreFromTray();
    void QuitWhenIdle();
    // Status line and tray tooltip anew: the tick's caption and wait hint,
    // and the causes that hold up printing.
    void ShowProblems();
    // "Zmazať všetky súbory", one slice of rows per turn of the event loop.
    void DeleteSomeOfAll();

    class Printer &printer_;
    PrinterSetupDialog setupDialog_;
    PrinterSheet sheetOf_;
    PauseState pauseState_ = PauseState::Running;
    int closing_ = 0;
    TrayImageId trayIconIndex_ = TrayImageId::Paused;
    bool quitPending_ = false;
    bool tickErrorShown_ = false;
    QString statusCaption_;
    QString waitHint_;
    // Queued files that wait for the user's decision.
    int heldFiles_ = 0;
    QString lastPrinted_;
    // The next row "Zmazať všetky súbory" deletes; 0 when it is not running.
    int deleteAllRow_ = 0;
    static constexpr int kDeleteSliceRows = 200;
    static constexpr int kDeleteSliceMs = 50;
    // Over the empty queue: the folders watched.
    QLabel *lblWatched_ = nullptr;
    std::unique_ptr<ProblemBoard> problems_;
    // Last: the controls they work on are built while they are initialised.
    QPointer<TfrmHistory> frmHistory_;
    QueueTable queue_;
    PollService service_;
};
