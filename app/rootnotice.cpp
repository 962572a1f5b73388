/*
 * Gives the notice shown when the effective user is root, else empty.
 */
#include "app/rootnotice.h"

using namespace Qt::StringLiterals;

QString RootNotice(uid_t euid)
{
    return euid == 0 ? u"Beží pod používateľom root – nie je to potrebné."_s : QString();
}
