/*
 * Records each box, runs whileShown while it is "open", then answers from the queue. With the
 * queue empty it answers No to a Yes/No question and Ok otherwise.
 */
#include "fakemessages.h"

MsgAnswer FakeMessages::Show(const QString &text, const QString &caption, MsgButtons buttons,
                             MsgIcon icon)
{
    shown.push_back({text, caption, buttons, icon});
    if (whileShown)
        whileShown();
    if (!answers.empty()) {
        const MsgAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
}
