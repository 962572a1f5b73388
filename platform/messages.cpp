#include "platform/messages.h"

#include <cstdio>

namespace {

// Without windows a box becomes a line on standard error; a question is
// answered No, the answer that changes nothing.
class ConsoleMessages : public MessageBoxes {
public:
    MsgAnswer Show(const QString &text, const QString &caption, MsgButtons buttons,
                   MsgIcon) override
    {
        std::fprintf(
            stderr, "%s: %s\n", caption.toLocal8Bit().constData(),
            QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).toLocal8Bit().constData());
        return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
    }
    void Beep() override {}
    bool Attended() const override { return false; }
};

ConsoleMessages g_console;
MessageBoxes *g_messages = &g_console;

} // namespace

MessageBoxes &Messages() { return *g_messages; }

void SetMessages(MessageBoxes *boxes) { g_messages = boxes ? boxes : &g_console; }
