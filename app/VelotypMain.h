#pragma once

// The main window: printer choice, pause, the queue grid, the tray icon and the
// poll timer. It is the service host, the queue grid and the tick timer of the
// print service, built from its real controls.

#include "platform/timer.h"
#include "service/pollservice.h"
#include "service/queuegrid.h"
#include "service/servicehost.h"
#include "setup/PrintSetup.h"

#include <QComboBox>
#include <QIcon>
#include <QList>
#include <QWidget>

#include <functional>

class Printer;
class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QTableWidget;
class QTimer;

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

class TfrmMain : public QWidget,
                 public ServiceHost,
                 public QueueGrid,
                 public TickTimer,
                 public SetupHost {
    Q_OBJECT
public:
    // Builds the controls and computes the INI path; FormCreate does the rest.
    // "class": the settings table names an entry Printer too.
    explicit TfrmMain(class Printer &printer, PrinterSetupDialog setupDialog = {});
    ~TfrmMain() override;

    // The start-up steps: printer list, queue header, settings, stored printer,
    // poll timer, about text, first tray check.
    void FormCreate();

    void SelectPrinter(const QString &name);

    // The poll timer (interval from the Timer setting) and the tick.
    void StartPollTimer(int seconds) override;
    int PollTimerSeconds() const { return service_.PollTimerSeconds(); }
    void ScanAndPrint();

    void ShowTrayIcon(bool visible) override;
    bool TrayIconVisible() const;

    // ServiceHost
    int IsPaused() override { return pauseState_; }
    void SetPaused(int paused) override;
    bool Closing() override { return closing_ != 0; }
    int TrayImage() override { return trayIconIndex_; }
    void SetTrayImage(int index) override;
    void ShowTrayState() override;
    void SetStatusCaption(const QString &caption) override;
    void ProcessMessages() override;
    void Sleep(int ms) override;

    // QueueGrid: row 0 is the grid's header, rows 1 and on its table rows.
    int RowCount() const override;
    void SetRowCount(int rows) override;
    int FixedRows() const override { return fixedRows_; }
    void SetFixedRows(int rows) override { fixedRows_ = rows; }
    std::string Name(int row) const override;
    QString Size(int row) const override;
    void SetRow(int row, const std::string &name, const QString &size) override;
    int SelectedRow() const override;
    void SetSelectedRow(int row) override;
    int TextWidth(const QString &text) const override;
    int ClientWidth() const override;
    void SetColumnWidth(int column, int width) override;

    // TickTimer: window timers delivered to timerEvent.
    int Start(int intervalMs) override;
    void Stop(int id) override;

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
    void TimerSysTrayTimer();
    bool tblFilesKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void pmniDeleteClick();
    void pmniDeleteAllClick();
    void tblFilesContextPopup(const QPoint &pos);
    // reason: a QSystemTrayIcon::ActivationReason.
    void icoTrayActivated(int reason);

    // Controls, named as the form names them.
    QGroupBox *grpPrinter = nullptr;
    PrinterComboBox *cbxPrnList = nullptr;
    QPushButton *btnSetupPrn = nullptr;
    QGroupBox *grpFiles = nullptr;
    QTableWidget *tblFiles = nullptr;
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
    QMenu *pmnuFile = nullptr;
    QAction *pmniDelete = nullptr;
    QAction *pmniDeleteAll = nullptr;
    QTimer *TimerSysTray = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    void FillPrinterList();
    void RestoreFromTray();
    void QuitWhenIdle();

    class Printer &printer_;
    PrinterSetupDialog setupDialog_;
    PollService service_;
    int pauseState_ = 0;
    int closing_ = 0;
    int trayIconIndex_ = 1;
    int fixedRows_ = 0;
    bool quitPending_ = false;
    bool tickErrorShown_ = false;
};

// The about line, restored from its scrambled form.
QString AboutText();
