#pragma once

// What the print service needs of the main window. The window implements it;
// tests use a fake.

#include "platform/messages.h"

#include <QString>

#include <string>

// The user's answer to whether a file whose job failed is printed again.
enum class RetryAnswer {
    Retry,    // print it again
    PutAside, // claim it unprinted: it goes to the history with its copy
    Later,    // not answered yet: it waits its pause and is tried again
};

// Whether printing runs or the user has paused it.
enum class PauseState : int { Running = 0, Paused = 1 };

// The images the tray icon shows: printing runs, printing paused, the four
// frames of a running job (each sheet shows the next), and files waiting for
// the user's decision before they print.
enum class TrayImageId : int {
    Running = 0,
    Paused = 1,
    FirstJobFrame = 2,
    LastJobFrame = 5,
    Held = 6,
};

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
    // How many queued files wait for the user to print or delete them (their
    // route holds them); the tray icon and its hint say so.
    virtual void SetHeldFiles(int /*files*/) {}
    // Something that holds up printing: a printer or server that fails jobs,
    // a file refused or left behind. key names the cause; a cause is reported
    // once while it lasts, until ClearProblem with its key, or with the part
    // of it before a ':'. A window shows it in its status line, its tray icon
    // and a notification, and a box only while it is visible, never waiting
    // for it. Without a window the box (none when boxCaption is empty) is all.
    virtual void ReportProblem(const QString & /*key*/, const QString &text,
                               const QString &boxCaption)
    {
        if (!boxCaption.isEmpty())
            Messages().Show(text, boxCaption, MsgButtons::Ok, MsgIcon::None);
    }
    virtual void ClearProblem(const QString & /*key*/) {}
    // After a failed job of the file name: whether to print it again.
    // question ends with the question itself. A window asks without holding up
    // the tick and answers Later; the answer comes back at a later tick
    // through TakeAnswer. Without a window the boxes are asked and waited for.
    virtual RetryAnswer AskRetry(const std::string & /*name*/, const QString &question)
    {
        return Messages().Show(question, QStringLiteral("Chyba tlače"), MsgButtons::YesNo,
                               MsgIcon::None)
                       == MsgAnswer::No
                   ? RetryAnswer::PutAside
                   : RetryAnswer::Retry;
    }
    // The answer given since AskRetry for name, once; Later when none was.
    virtual RetryAnswer TakeAnswer(const std::string & /*name*/) { return RetryAnswer::Later; }
    // A file has just printed (queued name), for the window to say so.
    virtual void FilePrinted(const QString & /*name*/) {}
    // Lets the window process its pending messages (ProcessMessages).
    virtual void ProcessMessages() = 0;
    // Waits without spinning (Sleep).
    virtual void Sleep(int ms) = 0;
};
