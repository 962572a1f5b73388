#pragma once

// The application object, the message boxes the windows install, and the
// program's error report: a failure raised by the platform that no handler
// turns into a result ends in a box captioned "Velotyp" and the program goes on.

#include "platform/messages.h"

#include <QApplication>
#include <QString>

#include <exception>

class VelotypApplication : public QApplication {
public:
    VelotypApplication(int &argc, char **argv);
    // Catches what escapes an event handler and shows it in the error report.
    bool notify(QObject *receiver, QEvent *event) override;
};

// QMessageBox with the given caption and buttons; Beep is QApplication::beep.
class QtMessageBoxes : public MessageBoxes {
public:
    MsgAnswer Show(const QString &text, const QString &caption, MsgButtons buttons,
                   MsgIcon icon) override;
    void Beep() override;
};

// Without a display nobody can answer a box: the text goes to standard error.
// The one question the program asks is whether to print a failed file again;
// answering Yes keeps the file for the next tick, where No would delete it
// unprinted.
class HeadlessMessageBoxes : public MessageBoxes {
public:
    MsgAnswer Show(const QString &text, const QString &caption, MsgButtons buttons,
                   MsgIcon icon) override;
    void Beep() override {}
    bool Attended() const override { return false; }
};

// The error report: the text in a box captioned "Velotyp" with an error icon.
void ReportError(const QString &text);
void ReportError(const std::exception &error);

// Runs a handler; a failure it raises is shown in the error report.
template <typename Handler>
void Guarded(Handler &&handler)
{
    try {
        handler();
    } catch (const std::exception &error) {
        ReportError(error);
    }
}
