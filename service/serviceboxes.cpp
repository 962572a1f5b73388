#include "service/serviceboxes.h"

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

void ShowPrintedNotDeletable(const std::string &name)
{
    Messages().Show(
        u"Vytlačený súbor \""_s + ShownName(name)
            + u"\" sa nepodarilo vymazať. \nPravdepodobne je len na čítanie. Vymažte ho ručne."_s,
        u"Chyba pri odstraňovaní súboru"_s, MsgButtons::Ok, MsgIcon::None);
}
