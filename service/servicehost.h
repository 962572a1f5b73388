#pragma once

// What the print service needs of the main window. The window implements it;
// tests use a fake.

#include <QString>

// Whether printing runs or the user has paused it.
enum class PauseState : int { Running = 0, Paused = 1 };

// The images the tray icon shows: printing runs, printing paused, and the
// four frames of a running job, each sheet showing the next.
enum class TrayImageId : int { Running = 0, Paused = 1, FirstJobFrame = 2, LastJobFrame = 5 };

class ServiceHost {
public:
    virtual ~ServiceHost() = default;

    virtual PauseState IsPaused() = 0;
    virtual void SetPaused(PauseState paused) = 0;
    // The closing flag: raised when the main window closes, never lowered.
    virtual bool Closing() = 0;
    // The image the tray icon shows.
    virtual TrayImageId TrayImage() = 0;
    virtual void SetTrayImage(TrayImageId image) = 0;
    // The paused image when paused, else the running one.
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
