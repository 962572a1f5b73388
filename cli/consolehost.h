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

    int IsPaused() override { return 0; }
    void SetPaused(int) override {}
    bool Closing() override { return Interrupted(); }
    int TrayImage() override { return trayImage_; }
    void SetTrayImage(int index) override { trayImage_ = index; }
    void ShowTrayState() override { trayImage_ = 0; }
    void SetStatusCaption(const QString &) override {}
    void ProcessMessages() override {}
    void Sleep(int ms) override;

private:
    int trayImage_ = 0;
};
