// Printing the first ready file of the queue and acting on its job's result.

#include "service/pollservice.h"

#include "platform/contentsum.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/printer.h"
#include "platform/timer.h"
#include "service/claim.h"
#include "service/pagefilter.h"
#include "service/passthrough.h"
#include "service/printjob.h"
#include "service/printoutcheck.h"
#include "service/queuegrid.h"
#include "service/serviceboxes.h"
#include "service/servicehost.h"
#include "service/settle.h"
#include "service/statusline.h"
#include "service/waitreason.h"

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The file as it is now, all of it: what "Nie" hands over. False when it is
// gone.
bool ContentsOf(const std::string &name, PrintedPart *part)
{
    if (!IdentityOf(name, &part->opened))
        return false;
    part->end = part->opened.size;
    int error = 0;
    FileIdentity opened;
    const int fd = OpenPrintFile(name, &error, &opened);
    if (fd >= 0) {
        part->opened = opened;
        part->end = opened.size;
        SumOfFirstBytes(fd, opened.size, &part->sum);
        CloseFile(fd);
    }
    return true;
}

// Forgets a name on every way out of a scope.
struct ClearOnExit {
    std::string &text;
    ~ClearOnExit() { text.clear(); }
};

// Drops what the history was told of the job on every way out of a scope:
// a record written later is of another file.
struct ForgetJobOnExit {
    HistoryRecorder &history;
    ~ForgetJobOnExit() { history.ForgetJob(); }
};

// Drops the record of the job in flight on every way out of a scope.
struct FinishJobOnExit {
    JournalPrinter &journal;
    ~FinishJobOnExit() { journal.Finish(); }
};

} // namespace

// A file that cannot be opened yet keeps its row and its place; the first one
// that can be opened is printed, so one stuck file does not hold back the rest.
void PollService::PrintFirstReady()
{
    for (int row = 1; row < grid_.RowCount(); ++row) {
        const std::string name = grid_.Name(row);
        if (NeverPrinted(name)) {
            RemoveRow(row--);
            continue;
        }
        // An answer to the question after its failed job, given meanwhile.
        switch (host_.TakeAnswer(name)) {
        case RetryAnswer::PutAside:
            if (PutAside(name))
                --row;
            continue;
        case RetryAnswer::Retry:
            backoff_.Forget(name);
            break;
        case RetryAnswer::Later:
            break;
        }
        // After a failed job the file waits out its pause; the files behind
        // it go on printing.
        WaitReason why = backoff_.Waiting(name) ? WaitReason::Failed : WhyWaiting(name);
        if (why == WaitReason::None && watch_.BeingWritten(name))
            why = WaitReason::Writing;
        if (why == WaitReason::Changing) {
            // No need to wait for the timer once it has settled.
            FileIdentity st;
            if (IdentityOf(name, &st) && ModifiedWithinSettleTime(st.modified))
                timer_.Soon(MsUntilSettled(st.modified));
        }
        if (why != WaitReason::None) {
            if (waitText_.isEmpty())
                waitText_ = WaitText(name, why);
            continue;
        }
        // A route whose printer is away holds back its own files only.
        const Route &route = routeGate_.RouteFor(name);
        if (const QString wait = routeGate_.WhyWaiting(route, name); !wait.isEmpty()) {
            if (waitText_.isEmpty())
                waitText_ = wait;
            continue;
        }
        // A route that holds its files lets them print only once the user
        // decided so.
        if (route.hold && released_.count(name) == 0) {
            if (waitText_.isEmpty()) {
                waitText_ = HoldText(name);
                waitIsHold_ = true;
            }
            continue;
        }
        // Files the printer reads itself are no text to judge.
        const bool passedOn = route.raw || IsPdfFile(name);
        if (const PrintoutVerdict verdict = passedOn ? PrintoutVerdict{} : JudgePrintoutFile(name);
            !verdict.printout) {
            RejectNotPrintout(row--, verdict.why);
            continue;
        }
        if (!MayClaimFrom(name)) {
            if (waitText_.isEmpty())
                waitText_ = WaitText(name, WaitReason::Unclaimable);
            continue;
        }
        PrintHead(row);
        return;
    }
}

bool PollService::MayClaimFrom(const std::string &name)
{
    // Said once while it lasts, and cleared as soon as the folder takes files
    // again; until then its files keep their rows and nothing of them prints.
    const std::string folder = QueuedFolderOf(name);
    const int blocked = ClaimBlocked(name);
    if (blocked != 0) {
        if (unclaimable_.insert(folder).second)
            ShowFolderNotClaimable(host_, folder, blocked);
        return false;
    }
    if (unclaimable_.erase(folder) != 0)
        host_.ClearProblem(FolderNotClaimableKey(folder));
    return true;
}

QString PollService::PrintNow(const std::string &name, const PageRange &pages, bool *failed)
{
    if (busy_ || setupOpen_)
        return u"práve sa tlačí alebo menia nastavenia, skúste to o chvíľu znova"_s;
    if (host_.IsPaused() == PauseState::Paused)
        return u"tlač je pozastavená"_s;
    TickScope busy(*this);
    SyncIndex();
    const int row = RowOf(name);
    if (row <= 0)
        return u"súbor už nie je v rade"_s;
    waitText_.clear();
    const int rowsBefore = grid_.RowCount();
    QString refusal;
    // Files the printer reads itself are no text to judge.
    const bool passedOn = RouteOf(RouteNumberOf(name)).raw || IsPdfFile(name);
    if (const PrintoutVerdict verdict = passedOn ? PrintoutVerdict{} : JudgePrintoutFile(name);
        !verdict.printout) {
        RejectNotPrintout(row, verdict.why);
        refusal = verdict.why;
    } else if (!MayClaimFrom(name)) {
        refusal = u"z jeho priečinka sa vytlačený súbor nedá odložiť"_s;
    } else {
        bool nothingChosen = false;
        int result = kPrinted;
        PrintHead(row, &pages, &nothingChosen, &result);
        refusal = nothingChosen ? u"v zvolenom rozsahu nie je žiadna strana"_s : waitText_;
        // A failed job keeps its file queued, unless the user put it aside:
        // that is no printout to report as done.
        if (refusal.isEmpty() && result == kPrintFailed && RowOf(name) > 0) {
            refusal = u"tlač zlyhala"_s;
            if (failed)
                *failed = true;
        }
    }
    host_.SetStatusCaption(
        TickCaption(grid_.RowCount() - 1, grid_.RowCount() - rowsBefore, outputText_, waitText_));
    host_.SetWaitHint(waitText_);
    return refusal;
}

void PollService::PrintHead(int row, const PageRange *pages, bool *nothingChosen, int *jobResult)
{
    const std::string name = grid_.Name(row);
    printing_ = name;
    ClearOnExit forget{printing_};
    // A reprint goes to the printer its record names while that printer is
    // still there; any other job to its route's printer.
    Route route = RouteOf(RouteNumberOf(name));
    if (const QString recorded = recorded_.For(name);
        !recorded.isEmpty() && IndexOfPrinter(printer_.Printers(), recorded) >= 0)
        route.entries[Key::Printer].text = recorded.toStdString();
    // The job's record goes once its file is claimed and recorded, or when it
    // was never handed over, on every way out.
    FinishJobOnExit finish{journal_};
    ForgetJobOnExit forgetJob{history_};

    int result = kLocked;
    HistoryResult why = claims_.HasComeBack(name) ? HistoryResult::Changed : HistoryResult::Printed;
    PrintedPart printed;
    // Pages are counted from the file's beginning, so a choice of pages
    // prints from there, not from where an earlier job stopped.
    if (const PrintedPart *before = printedFiles_.Printed(name); before && !pages)
        printed = *before;
    FileIdentity st;
    const bool settling = IdentityOf(name, &st) && ModifiedWithinSettleTime(st.modified);
    if (settling)
        // No need to wait for the timer once it has settled.
        timer_.Soon(MsUntilSettled(st.modified));
    if (!settling && !watch_.BeingWritten(name)) {
        const QString caption = PrintingCaption(name);
        host_.SetStatusCaption(caption);
        QString pageFormat = caption;
        pageFormat.replace(u'%', u"%%"_s);
        pageFormat += u", strana %i..."_s;
        journal_.Arm(name, why, &printed);
        RoutedJob job;
        std::optional<PageFilterPrinter> chosen;
        Printer &printer = pages ? static_cast<Printer &>(chosen.emplace(journal_, *pages))
                                 : static_cast<Printer &>(journal_);
        result = PrintRouted(host_, printer, route, name, pageFormat, &printed, &job);
        // An ESC/P file drawn here says for how many pins it was read.
        history_.SetJobForNext(job.printer.toStdString(),
                               job.how.empty() ? EscpPinsHow(printed.escpPins) : job.how);
        if (chosen && result == kPrinted) {
            if (chosen->SheetsSent() == 0) {
                if (nothingChosen)
                    *nothingChosen = true;
                return;
            }
            printed.pages = chosen->SheetsSent();
        }
    }

    if (jobResult)
        *jobResult = result;

    if (result == kTooManySheets) {
        // Noise that passed the printout check: refused like any file that is
        // no printout, and tried again only once it changes.
        if (const int row = RowOf(name); row > 0)
            RejectNotPrintout(row, TooManySheetsText());
        return;
    }

    if (result == kLocked && waitText_.isEmpty())
        waitText_ = WaitText(name, settling ? WaitReason::Changing : WaitReason::Writing);

    if (result == kPrintFailed) {
        if (AskRetryAfterFailure(host_, name, printed.failure) == RetryAnswer::PutAside) {
            why = HistoryResult::Discarded;
            // Handed over unprinted: all the file holds now counts as dealt with.
            printed = PrintedPart();
            if (!ContentsOf(name, &printed)) {
                // Gone meanwhile: nothing is left to claim.
                const int gone = RowOf(name);
                if (gone > 0)
                    RemoveRow(gone);
                grid_.SetSelectedRow(grid_.RowCount() > 1 ? 1 : -1);
                return;
            }
            result = kPrinted;
        } else {
            backoff_.Failed(name);
        }
    } else if (result == kPrinted) {
        host_.ClearProblem(PrintFailureKey());
    }

    // Where the built-in PDF printer put the printout is otherwise nowhere to
    // be seen; it stays in the status line until the next printout.
    if (result == kPrinted)
        outputText_ = printer_.LastPdfFile().isEmpty()
                          ? QString()
                          : QString(u"PDF: "_s + printer_.LastPdfFile());

    if (result == kPrinted) {
        if (why != HistoryResult::Discarded)
            host_.FilePrinted(ShownName(name));
        LeaveQueue(name, printed, why);
        // The next file need not wait for the timer: the queue drains at the
        // printer's pace.
        if (grid_.RowCount() > 1)
            timer_.Soon(0);
    } else if (result == kAborted) {
        backoff_.Forget(name);
        printedFiles_.Forget(name);
        const int row = RowOf(name);
        if (row > 0) {
            RemoveRow(row);
            grid_.SetSelectedRow(grid_.RowCount() > 1 ? 1 : -1);
        }
    }
}

bool PollService::PutAside(const std::string &name)
{
    // Handed over unprinted: all the file holds now counts as dealt with.
    PrintedPart printed;
    if (!ContentsOf(name, &printed)) {
        // Gone meanwhile: nothing is left to claim.
        const int gone = RowOf(name);
        if (gone > 0)
            RemoveRow(gone);
        grid_.SetSelectedRow(grid_.RowCount() > 1 ? 1 : -1);
        return gone > 0;
    }
    const int before = RowOf(name);
    LeaveQueue(name, printed, HistoryResult::Discarded);
    return before > 0 && RowOf(name) <= 0;
}

void PollService::LeaveQueue(const std::string &name, const PrintedPart &printed, HistoryResult why)
{
    backoff_.Forget(name);
    released_.erase(name);
    const int claimed = claims_.ClaimAfterJob(name, &printed.opened, printed.end, printed.sum, why,
                                              why == HistoryResult::Discarded ? 0 : printed.pages,
                                              [this] { host_.ProcessMessages(); });
    // The name names another file now, one written after the job began: it is
    // a new printout and keeps its place.
    if (claimed == kNotTheSameFile)
        return;
    if (claimed == 0 || claimed == kMissing) {
        printedFiles_.Forget(name);
        host_.ClearProblem(NotDeletableKey(name));
    } else {
        // Printed but not claimable: it leaves the queue and stays out while
        // unchanged. The user hears of it once; a window's user may also find
        // printing paused, where nobody could lift the pause it stays on.
        if (!printedFiles_.Knows(name)) {
            ShowPrintedNotDeletable(host_, name, claimed);
            if (Messages().Attended())
                host_.SetPaused(PauseState::Paused);
        }
        PrintedPart kept = printed;
        // Dated as it is now when nothing was added since, so a later scan
        // sees it unchanged without reading it again.
        FileIdentity now;
        if (IdentityOf(name, &now) && now.inode == printed.opened.inode && now.size == printed.end)
            kept.opened = now;
        printedFiles_.Remember(name, kept);
    }
    const int row = RowOf(name);
    if (row > 0) {
        RemoveRow(row);
        grid_.SetSelectedRow(grid_.RowCount() > 1 ? 1 : -1);
    }
}
