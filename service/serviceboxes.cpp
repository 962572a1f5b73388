#include "service/serviceboxes.h"

#include "platform/files.h"
#include "platform/names.h"

using namespace Qt::Literals::StringLiterals;

void ShowNotAPrintout(const std::string &name, const QString &why)
{
    Messages().Show(u"Súbor \""_s + ShownName(name) + u"\" nie je tlačový výstup: "_s + why
                        + u".\nNevytlačím ho a nechám ho na mieste."_s,
                    u"Velotyp"_s, MsgButtons::Ok, MsgIcon::None);
}

MsgAnswer AskRetryAfterFailure(const std::string &name, const QString &cause)
{
    return Messages().Show(u"Chyba pri tlači súboru \""_s + ShownName(name)
                               + u"\". \nZopakovať tlač?"_s
                               + (cause.isEmpty() ? QString() : QString(u'\n' + cause)),
                           u"Chyba tlače"_s, MsgButtons::YesNo, MsgIcon::None);
}

QString UnclaimableCause(int error)
{
    // A taken name can only be the hidden folder's: the claim moves on past
    // taken names inside it.
    if (error == kNameTaken)
        return u"V priečinku je súbor s menom "_s + QString::fromLatin1(kClaimFolder)
               + u", ktorý nie je priečinok; odstráňte ho alebo premenujte."_s;
    if (error == kLocked)
        return u"Na jeho presun chýba oprávnenie (práva priečinka alebo súboru)."_s;
    if (error == kReadOnlyFileSystem)
        return u"Súborový systém je pripojený len na čítanie."_s;
    if (error == kNoSpace)
        return u"Na disku nie je miesto."_s;
    return u"Číslo chyby: "_s + QString::number(error) + u'.';
}

void ShowPrintedNotDeletable(const std::string &name, int error)
{
    Messages().Show(u"Vytlačený súbor \""_s + ShownName(name) + u"\" sa nepodarilo vymazať. \n"_s
                        + UnclaimableCause(error) + u" Vymažte ho ručne."_s,
                    u"Chyba pri odstraňovaní súboru"_s, MsgButtons::Ok, MsgIcon::None);
}
