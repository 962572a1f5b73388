#pragma once

// Modal message boxes, behind a seam so that the layers below the windows can
// ask the user and tests can answer. The windows install the real boxes.

#include <QString>

enum class MsgButtons { Ok, YesNo };
enum class MsgIcon { None, Error };
enum class MsgAnswer { Ok, Yes, No };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual MsgAnswer Show(const QString &text, const QString &caption, MsgButtons buttons,
                           MsgIcon icon) = 0;
    // The system's default sound (Beep).
    virtual void Beep() = 0;
    // Whether someone can read the boxes and act on them (a window). Without
    // one, nothing may wait for the user, such as a pause only they can lift.
    virtual bool Attended() const { return true; }
};

// The boxes in use. Without a window they write the text to standard error and
// answer Ok, or No to a question.
MessageBoxes &Messages();
// Installs boxes (nullptr puts back the console ones); the caller keeps ownership.
void SetMessages(MessageBoxes *boxes);
