#include "app/rootnotice.h"

#include "platform/messages.h"

#include <QString>

using namespace Qt::StringLiterals;

void TellWhenRunAsRoot(uid_t euid)
{
    if (euid != 0)
        return;
    Messages().Show(u"Velotyp beží s právami správcu (root). Nie je to potrebné: "
                    u"tlačí rovnako aj pod bežným používateľom."_s,
                    u"Velotyp"_s, MsgButtons::Ok, MsgIcon::None);
}
