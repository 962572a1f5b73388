#pragma once

// The message boxes of a test: every box shown is recorded and answered from a
// list; installed as the program's message boxes while it lives.

#include "platform/messages.h"

#include <QString>

#include <deque>
#include <functional>
#include <vector>

class FakeMessages : public MessageBoxes {
public:
    FakeMessages() { SetMessages(this); }
    ~FakeMessages() override { SetMessages(nullptr); }
    FakeMessages(const FakeMessages &) = delete;
    FakeMessages &operator=(const FakeMessages &) = delete;

    MsgAnswer Show(const QString &text, const QString &caption, MsgButtons buttons,
                   MsgIcon icon) override;
    void Beep() override { ++beeps; }
    bool Attended() const override { return attended; }

    struct Box {
        QString text;
        QString caption;
        MsgButtons buttons;
        MsgIcon icon;
    };
    std::vector<Box> shown;
    // Answers given in turn; Ok, or No to a question, when none is left.
    std::deque<MsgAnswer> answers;
    int beeps = 0;
    // A window the user reads, or a program run without one.
    bool attended = true;
    // Runs while a box is open, as its modal loop would run other events.
    std::function<void()> whileShown;
};
