#include "service/pollservice.h"

#include "platform/contentsum.h"
#include "platform/files.h"
#include "platform/filestatus.h"
#include "platform/messages.h"
#include "platform/names.h"
#include "platform/printer.h"
#include "platform/programfolder.h"
#include "platform/timer.h"
#include "service/folderscan.h"
#include "service/passthrough.h"
#include "service/printjob.h"
#include "service/printoutcheck.h"
#include "service/queuegrid.h"
#include "service/serviceboxes.h"
#include "service/servicehost.h"
#include "service/settle.h"
#include "service/statusline.h"
#include "service/waitreason.h"
#include "settings/patternguard.h"
#include "settings/settings.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <ctime>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// The earliest a change seen in a watched folder brings the next tick.
constexpr int kEarlyTickMs = 200;

// How often every pattern is scanned whole, and every claimed file under
// watch looked at, though the folder watch reported no change: the slow
// safety net for what the watch cannot see.
constexpr double kRescanSeconds = 60;

// Whether path names a file in a hidden folder of claimed files.
bool InClaimFolder(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    const std::size_t before = path.rfind('/', slash - 1);
    const std::size_t start = before == std::string::npos || slash == 0 ? 0 : before + 1;
    return path.compare(start, slash - start, kClaimFolder) == 0;
}

// How long a scan goes on before the rows it found join the grid and the
// window handles its messages: short enough to answer the user at once, long
// enough that a folder of a hundred thousand files is not slowed by repainting.
constexpr double kScanSliceSeconds = 0.025;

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

} // namespace

PollService::PollService(ServiceHost &host, QueueGrid &grid, TickTimer &timer, Printer &printer,
                         const Clock &clock)
    : host_(host), grid_(grid), timer_(timer), printer_(printer), clock_(SteadyUnlessGiven(clock)),
      history_(printer),
      claims_(history_, clock, [this](const std::string &folder) { return watch_.Sees(folder); }),
      backoff_(clock)
{
}

void PollService::StartPollTimer(int seconds)
{
    if (timerId_ != 0) {
        timer_.Stop(timerId_);
        timerId_ = 0;
    }
    if (seconds <= 0)
        return;
    pollTimerSeconds_ = seconds;
    // Watched from the start, so a file closed before the first expiry
    // brings a tick early too.
    watch_.SetFolders(WatchedFolders());
    // The interval comes from the setting; a value of 0 or less leaves the
    // service without ticks.
    const long long ms = static_cast<long long>(Setting(Key::Timer).number) * 1000;
    if (ms <= 0)
        return;
    timerId_ = timer_.Start(static_cast<int>(std::min<long long>(ms, INT_MAX)));
}

void PollService::ScanAndPrint()
{
    earlyTickPending_ = false;
    if (busy_ || setupOpen_)
        return;
    TickScope busy(*this);
    const bool rebuilt = SyncIndex();
    FindOwnFiles();
    waitText_.clear();
    routeGate_.Clear();
    const int rowsBefore = grid_.RowCount();
    watch_.SetFolders(WatchedFolders());
    watch_.ReadEvents();
    const double now = clock_();
    const bool rescan = watch_.TakeOverflow() || rebuilt || now >= nextRescan_;
    if (rescan) {
        scannedWhole_.clear();
        nextRescan_ = now + kRescanSeconds;
    }
    std::vector<std::string> arrivals;
    for (std::string &path : watch_.TakeTouched()) {
        if (InClaimFolder(path))
            claims_.Touched(path);
        else
            arrivals.push_back(std::move(path));
    }
    LookAfterClaims(rescan);

    for (int i = 0; i < kPathCount; ++i) {
        const std::string pattern = Setting(SettingId(Key::Path1 + i)).text;
        if (!pattern.empty())
            ScanPattern(pattern, arrivals);
    }

    if (host_.IsPaused() == PauseState::Running && grid_.RowCount() > 1)
        PrintFirstReady();

    const int files = grid_.RowCount() - 1;
    const int change = grid_.RowCount() - rowsBefore;
    const QString caption = TickCaption(files, change, outputText_, waitText_);
    // Which INI file is in use is said once, with the first tick.
    host_.SetStatusCaption(std::exchange(iniNoteDue_, false) ? WithIniNote(caption) : caption);
    host_.SetWaitHint(waitText_);
}

void PollService::ScanPattern(const std::string &pattern, const std::vector<std::string> &arrivals)
{
    host_.SetStatusCaption(ScanningCaption(pattern));
    // A pattern on a system folder or taking the whole home folder, and the PDF
    // printer's own folder, hold no printouts.
    const PathPattern parts = AbsolutePattern(pattern);
    if (!PatternRefusal(pattern).empty() || own_.IsOwnFolder(parts.folder))
        return;
    if (!served_.MayPoll(parts.folder)) {
        if (waitText_.isEmpty())
            waitText_ = served_.WhyNot(parts.folder);
        return;
    }
    // New files wait in rows, already counted as queued, until the slice
    // ends; they join the grid before the window runs, so nothing it does
    // sees a file queued without its row.
    std::vector<NewRow> rows;
    double sliceStart = clock_();
    const auto endOfSlice = [&] {
        if (clock_() - sliceStart < kScanSliceSeconds)
            return;
        AppendRows(rows);
        rows.clear();
        host_.ProcessMessages();
        sliceStart = clock_();
    };
    std::vector<FoundName> found;
    const FileMask mask(parts.mask);
    if (scannedWhole_.count(pattern) != 0) {
        for (const std::string &path : arrivals) {
            if (path.size() <= parts.folder.size()
                || path.compare(0, parts.folder.size(), parts.folder) != 0)
                continue;
            std::string name = path.substr(parts.folder.size());
            if (name.find('/') == std::string::npos && name.front() != '.' && mask.Matches(name))
                found.push_back({std::move(name), EntryKind::Unknown});
        }
        SortIgnoringCase(&found, endOfSlice);
    } else {
        if (!ScanFolder(parts.folder, mask, &found, endOfSlice))
            return;
        if (watch_.Sees(parts.folder))
            scannedWhole_.insert(pattern);
    }
    for (const FoundName &file : found) {
        const std::string full = parts.folder + file.name;
        if (!queued_.Contains(full)) {
            // Links followed: only regular files, or links to them, are print files.
            FileStatus st;
            bool take =
                StatusOf(full, &st) == 0 && st.kind == FileKind::Regular && !PassedOver(full);
            if (take && printedFiles_.Knows(full)) {
                FileIdentity now;
                take = !(IdentityOf(full, &now) && printedFiles_.NothingNew(full, now));
            }
            if (take) {
                rows.push_back({full, st.identity.size});
                queued_.Insert(full);
            }
        }
        endOfSlice();
    }
    AppendRows(rows);
    host_.ProcessMessages();
}

void PollService::FindOwnFiles()
{
    own_ = OwnFiles();
    if (const std::string self = ProgramPath(); !self.empty()) {
        own_.Add(self);
        const std::string folder = self.substr(0, self.rfind('/') + 1);
        own_.Add(folder + "velotyp");
        own_.Add(folder + "velotyp-print");
    }
    own_.Add(Settings().iniPath);
    own_.AddFolder(NameBytes(PdfFolder()));
}

bool PollService::NeverPrinted(const std::string &name) const
{
    return !LinkMayBeFollowed(name) || own_.IsOwnFile(name);
}

bool PollService::PassedOver(const std::string &name)
{
    if (NeverPrinted(name))
        return true;
    const auto rejected = notPrintouts_.find(name);
    if (rejected == notPrintouts_.end())
        return false;
    FileIdentity now;
    if (IdentityOf(name, &now) && now == rejected->second)
        return true;
    notPrintouts_.erase(rejected);
    host_.ClearProblem(NotAPrintoutKey(name));
    return false;
}

void PollService::RejectNotPrintout(int row, const QString &why)
{
    const std::string name = grid_.Name(row);
    FileIdentity identity;
    if (IdentityOf(name, &identity))
        notPrintouts_[name] = identity;
    RemoveRow(row);
    ShowNotAPrintout(host_, name, why);
}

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
        // Files the printer reads itself are no text to judge.
        const bool passedOn = route.raw || IsPdfFile(name);
        if (const PrintoutVerdict verdict = passedOn ? PrintoutVerdict{} : JudgePrintoutFile(name);
            !verdict.printout) {
            RejectNotPrintout(row--, verdict.why);
            continue;
        }
        PrintHead(row);
        return;
    }
}

void PollService::PrintHead(int row)
{
    const std::string name = grid_.Name(row);
    printing_ = name;
    ClearOnExit forget{printing_};

    int result = kLocked;
    HistoryResult why = claims_.HasComeBack(name) ? HistoryResult::Changed : HistoryResult::Printed;
    PrintedPart printed;
    if (const PrintedPart *before = printedFiles_.Printed(name))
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
        RoutedJob job;
        result = PrintRouted(host_, printer_, RouteOf(RouteNumberOf(name)), name, pageFormat,
                             &printed, &job);
        history_.ForNextRecord(job.printer, job.how);
    }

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

std::vector<std::string> PollService::WatchedFolders() const
{
    std::vector<std::string> folders = PatternFolders();
    const std::size_t patterns = folders.size();
    for (std::size_t i = 0; i < patterns; ++i)
        folders.push_back(folders[i] + kClaimFolder + "/");
    return folders;
}

std::vector<std::string> PollService::PatternFolders() const
{
    std::vector<std::string> folders;
    for (int i = 0; i < kPathCount; ++i) {
        const std::string pattern = Setting(SettingId(Key::Path1 + i)).text;
        if (pattern.empty())
            continue;
        const std::string folder = AbsolutePattern(pattern).folder;
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    return folders;
}

void PollService::EarlyTick()
{
    if (earlyTickPending_)
        return;
    earlyTickPending_ = true;
    timer_.Soon(kEarlyTickMs);
}

bool PollService::MatchesAPattern(const std::string &full) const { return RouteNumberOf(full) > 0; }

void PollService::LookAfterClaims(bool everything)
{
    const std::vector<std::string> back = claims_.CheckWatched(
        [this](const std::string &full) { return MatchesAPattern(full); }, everything);
    for (const std::string &name : back) {
        FileIdentity st;
        if (!queued_.Contains(name) && IdentityOf(name, &st)) {
            AppendRow(name, st.size);
            claims_.CameBack(name);
        }
    }
    claims_.Purge(PatternFolders());
}
