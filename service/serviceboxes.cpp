#include "service/serviceboxes.h"

#include "platform/names.h"

using namespace Qt::Literals::StringLiterals;

QString NotAPrintoutKey(const std::string &name) { return u"refused:"_s + ShownName(name); }

QString PrintFailureKey() { return u"print"_s; }

QString NotDeletableKey(const std::string &name) { return u"claim:"_s + ShownName(name); }

void ShowNotAPrintout(ServiceHost &host, const std::string &name, const QString &why)
{
    host.ReportProblem(NotAPrintoutKey(name),
                       u"Súbor \""_s + ShownName(name) + u"\" nie je tlačový výstup: "_s + why
                           + u".\nNevytlačím ho a nechám ho na mieste."_s,
                       u"Velotyp"_s);
}

RetryAnswer AskRetryAfterFailure(ServiceHost &host, const std::string &name, const QString &cause)
{
    // One cause for every file it fails: a server away fails them all.
    const QString reason = cause.isEmpty() ? QString() : QString(u'\n' + cause);
    host.ReportProblem(PrintFailureKey() + u':' + (cause.isEmpty() ? ShownName(name) : cause),
                       u"Chyba pri tlači súboru \""_s + ShownName(name) + u"\"."_s + reason,
                       QString());
    // The reason first, then the question, and what putting the file aside
    // means: it leaves the folder for the kept copies.
    return host.AskRetry(name, u"Chyba pri tlači súboru \""_s + ShownName(name) + u"\"."_s + reason
                                   + u"\n\nZopakovať tlač? Inak sa súbor odloží do histórie:"
                                     u" z priečinka zmizne a jeho kópia ostane v histórii."_s);
}

void ShowPrintedNotDeletable(ServiceHost &host, const std::string &name)
{
    host.ReportProblem(
        NotDeletableKey(name),
        u"Vytlačený súbor \""_s + ShownName(name)
            + u"\" sa nepodarilo vymazať. \nPravdepodobne je len na čítanie. Vymažte ho ručne."_s,
        u"Chyba pri odstraňovaní súboru"_s);
}
