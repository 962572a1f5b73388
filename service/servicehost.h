#pragma once

// What the print service needs of the main window. The window implements it;
// tests use a fake.

#include <QString>

class ServiceHost {
public:
    virtual ~ServiceHost() = default;

    // Pause state: 0 while printing runs.
    virtual int IsPaused() = 0;
    virtual void SetPaused(int paused) = 0;
    // The closing flag: raised when the main window closes, never lowered.
    virtual bool Closing() = 0;
    // The image the tray icon shows: 0 running, 1 paused, 2..5 job frames.
    virtual int TrayImage() = 0;
    virtual void SetTrayImage(int index) = 0;
    // Image 1 when paused, else image 0.
    virtual void ShowTrayState() = 0;
    // The caption of the queue's group box, the status line.
    virtual void SetStatusCaption(const QString &caption) = 0;
    // Why the queue waits, for the tray icon's hint; empty when it does not.
    virtual void SetWaitHint(const QString & /*hint*/) {}
    // Lets the window process its pending messages (ProcessMessages).
    virtual void ProcessMessages() = 0;
    // Waits without spinning (Sleep).
    virtual void Sleep(int ms) = 0;
};
