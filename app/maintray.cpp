// The tray icon: when it shows, what it shows, and the way back to the window.

#include "app/velotypmain.h"

#include "settings/settings.h"

#include <QApplication>
#include <QEvent>
#include <QSystemTrayIcon>
#include <QTimer>

using namespace Qt::StringLiterals;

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

void TfrmMain::pmniRestoreClick() { RestoreFromTray(); }

void TfrmMain::pmniCloseClick() { close(); }

void TfrmMain::pmniTraySetupClick()
{
    RestoreFromTray();
    // The tray's menu still opens while a dialog holds the window: that
    // dialog comes forward instead of a second one over it.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
        return;
    }
    btnSetupClick();
}

void TfrmMain::icoTrayActivated(int reason)
{
    // Trays that speak over the session bus send a single activation and
    // never a double click; an embedded icon sends both for a double click.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
        RestoreFromTray();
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
    // A pause holds every file; files waiting for a decision are the next
    // thing the user has to act on.
    SetTrayImage(IsPaused() == PauseState::Paused ? TrayImageId::Paused
                 : heldFiles_ > 0                 ? TrayImageId::Held
                                                  : TrayImageId::Running);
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
