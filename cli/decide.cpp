#include "decide.h"

#include "consolehost.h"
#include "options.h"

#include "platform/folderlock.h"
#include "platform/names.h"
#include "platform/platformerror.h"
#include "platform/printresult.h"
#include "printing/printerlist.h"
#include "service/decidehere.h"
#include "settings/settings.h"

#include <cstdio>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

void Say(std::FILE *stream, const QString &text)
{
    std::fprintf(stream, "velotyp-print: %s\n", text.toLocal8Bit().constData());
}

// The console's host for a decision carried out here: what goes wrong is said
// on standard error, and a failed print keeps its file held for another try
// instead of asking whether to give it up.
class DecisionHost : public ConsoleHost {
public:
    void ReportProblem(const QString &, const QString &text, const QString &) override
    {
        Say(stderr, QString(text).replace(u'\n', u' '));
    }
    RetryAnswer AskRetry(const std::string &, const QString &) override
    {
        return RetryAnswer::Retry;
    }
};

int ExitStatus(DecisionAnswer::Status status)
{
    switch (status) {
    case DecisionAnswer::Status::Done:
        return kPrinted;
    case DecisionAnswer::Status::NoSuchFile:
        return kMissing;
    case DecisionAnswer::Status::PrintFailed:
        return kPrintFailed;
    case DecisionAnswer::Status::Refused:
        break;
    }
    return kExitOther;
}

DecisionAnswer DecideWithoutInstance(const HeldFile &file, HeldDecision decision)
{
    PrinterList printer(PdfFolder);
    if (decision == HeldDecision::Release) {
        // As the main program prints: the stored printer, else the default
        // one; a route's own printer is chosen by the job.
        try {
            printer.SetPrinterIndex(
                IndexOfPrinter(printer.Printers(), ShownName(Setting(Key::Printer).text)));
        } catch (const PlatformError &e) {
            return {DecisionAnswer::Status::PrintFailed, QString::fromUtf8(e.what())};
        }
    }
    DecisionHost host;
    try {
        return DecideHere(host, printer, file, decision);
    } catch (const std::exception &e) {
        // Raised while the document was being begun: nothing was printed.
        return {
            DecisionAnswer::Status::PrintFailed,
            u"%1: tlač zlyhala: %2"_s.arg(ShownName(file.queuedName), QString::fromUtf8(e.what()))};
    }
}

} // namespace

int DecideHeldFile(const Options &options)
{
    const bool release = !options.release.empty();
    const std::string &name = release ? options.release : options.discard;
    const HeldDecision decision = release ? HeldDecision::Release : HeldDecision::Discard;
    HeldFile file;
    if (const HeldLookup found = FindHeldFile(name, &file); found != HeldLookup::Found) {
        Say(stderr, HeldLookupText(found, name));
        return found == HeldLookup::Missing ? kMissing : kExitOther;
    }
    // The folder's lock says who may print and claim there: the instance that
    // holds it is asked; without one, this process takes it for the job.
    const FolderLock lock = LockClaimFolder(file.folder + kClaimFolder);
    DecisionAnswer answer;
    if (lock.fd >= 0) {
        answer = DecideWithoutInstance(file, decision);
        ReleaseFolderLock(lock.fd);
    } else if (lock.elsewhere) {
        answer = HandOverDecision(file, decision);
    } else {
        Say(stderr, u"%1: v priečinku %2 sa nedá vytvoriť ani zapísať priečinok %3, súbor sa z"
                    u" neho nedá odložiť"_s.arg(ShownName(name), ShownName(file.folder),
                                                QString::fromLatin1(kClaimFolder)));
        return kExitOther;
    }
    Say(answer.status == DecisionAnswer::Status::Done ? stdout : stderr, answer.text);
    return ExitStatus(answer.status);
}
