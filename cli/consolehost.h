#pragma once

// The print service's host without a window: printing never pauses, there is
// no tray icon or status line, and an interrupt or termination signal raises
// the closing flag, so a job in progress aborts its document cleanly.

#include "service/servicehost.h"

class ConsoleHost : public ServiceHost {
public:
    // Installs the SIGINT and SIGTERM handlers that raise the closing flag.
    static void CatchSignals();
    // Whether a signal has raised the closing flag.
    static bool Interrupted();

    PauseState IsPaused() override { return PauseState::Running; }
    void SetPaused(PauseState) override {}
    bool Closing() override { return Interrupted(); }
    TrayImageId TrayImage() override { return trayImage_; }
    void SetTrayImage(TrayImageId image) override { trayImage_ = image; }
    void ShowTrayState() override { trayImage_ = TrayImageId::Running; }
    void SetStatusCaption(const QString &) override {}
    void ProcessMessages() override {}
    void Sleep(int ms) override;

private:
    TrayImageId trayImage_ = TrayImageId::Running;
};
