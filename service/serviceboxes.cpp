/*
 * Builds the Slovak texts the poll tick shows and hands them to the host, each under a key made of
 * the problem's kind and the shown file or folder name, so the same key can later clear it.
 * UnclaimableCause turns a claim's error code into a sentence and is shared by the folder and the
 * printed-file messages.
 */
#include "service/serviceboxes.h"

#include "platform/files.h"
#include "platform/names.h"

using namespace Qt::Literals::StringLiterals;

QString NotAPrintoutKey(const std::string &name) { return u"refused:"_s + ShownName(name); }

// A fixed key; AskRetryAfterFailure extends it with the cause or the file's name.
QString PrintFailureKey() { return u"print"_s; }

QString FolderNotClaimableKey(const std::string &folder)
{
    return u"folderclaim:"_s + ShownName(folder);
}

void ShowFolderNotClaimable(ServiceHost &host, const std::string &folder, int error)
{
    // Here kLocked means the folder itself cannot be written to, a narrower cause than
    // UnclaimableCause gives.
    const QString cause =
        error == kLocked ? u"Chýba právo zapisovať doň."_s : UnclaimableCause(error);
    host.ReportProblem(FolderNotClaimableKey(folder),
                       u"Z priečinka \""_s + ShownName(folder)
                           + u"\" sa vytlačené súbory nedajú odložiť do histórie. "_s + cause
                           + u" Súbory z neho netlačím, kým sa to nezmení."_s,
                       u"Velotyp"_s);
}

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
    // With a known cause the key is the cause, so files failing for one reason share a single
    // report; without one each file gets its own key.
    host.ReportProblem(PrintFailureKey() + u':' + (cause.isEmpty() ? ShownName(name) : cause),
                       u"Chyba pri tlači súboru \""_s + ShownName(name) + u"\"."_s + reason,
                       QString());
    // The reason first, then the question, and what putting the file aside
    // means: it leaves the folder for the kept copies.
    return host.AskRetry(name, u"Chyba pri tlači súboru \""_s + ShownName(name) + u"\"."_s + reason
                                   + u"\n\nZopakovať tlač? Inak sa súbor odloží do histórie:"
                                     u" z priečinka zmizne a jeho kópia ostane v histórii."_s);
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
    // Any other code is shown as its number, so an unlisted error still gives the user something
    // to report.
    return u"Číslo chyby: "_s + QString::number(error) + u'.';
}

void ShowPrintedNotDeletable(ServiceHost &host, const std::string &name, int error)
{
    // Unlike the failure report, which passes an empty title, this gives its own.
    host.ReportProblem(NotDeletableKey(name),
                       u"Vytlačený súbor \""_s + ShownName(name) + u"\" sa nepodarilo vymazať. \n"_s
                           + UnclaimableCause(error) + u" Vymažte ho ručne."_s,
                       u"Chyba pri odstraňovaní súboru"_s);
}
