#include "service/pollservice.h"

#include "platform/contentsum.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/printer.h"
#include "platform/timer.h"
#include "service/folderscan.h"
#include "service/printjob.h"
#include "service/printoutcheck.h"
#include "service/queuegrid.h"
#include "service/servicehost.h"
#include "service/settle.h"
#include "service/waitreason.h"
#include "settings/patternguard.h"
#include "settings/settings.h"

#include <QFile>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

bool g_busy = false;
bool g_setupOpen = false;

namespace {

constexpr int kPatternCount = 5;

// The earliest a change seen in a watched folder brings the next tick.
constexpr int kEarlyTickMs = 200;

// How long a scan goes on before the rows it found join the grid and the
// window handles its messages: short enough to answer the user at once, long
// enough that a folder of a hundred thousand files is not slowed by repainting.
constexpr double kScanSliceSeconds = 0.025;

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString Shown(const std::string &name)
{
    return QFile::decodeName(QByteArray::fromStdString(name));
}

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

// The system's long time format without its time zone, which Qt adds and the
// status line has no room for: "14:05:09" as the desktop shows the time.
QString TimeText()
{
    const QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    QString kept;
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        kept += c;
    }
    return QLocale::system().toString(QTime::currentTime(), kept.trimmed());
}

// Lowers a flag, or forgets a name, on every way out of a scope.
struct BusyGuard {
    BusyGuard() { g_busy = true; }
    ~BusyGuard() { g_busy = false; }
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;
};

struct ClearOnExit {
    std::string &text;
    ~ClearOnExit() { text.clear(); }
};

} // namespace

PollService::PollService(ServiceHost &host, QueueGrid &grid, TickTimer &timer, Printer &printer,
                         Clock clock)
    : host_(host), grid_(grid), timer_(timer), printer_(printer),
      clock_(clock ? clock : Clock(SteadySeconds)), claims_(clock), backoff_(clock)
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
    watch_.SetFolders(PatternFolders());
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
    if (g_busy || g_setupOpen)
        return;
    BusyGuard busy;
    SyncIndex();
    FindOwnFiles();
    waitText_.clear();
    const int rowsBefore = grid_.RowCount();
    watch_.SetFolders(PatternFolders());
    watch_.ReadEvents();
    LookAfterClaims();

    for (int i = 0; i < kPatternCount; ++i) {
        const std::string pattern = Setting(SettingId(Key::Path1 + i)).text;
        if (!pattern.empty())
            ScanPattern(pattern);
    }

    if (!host_.IsPaused() && grid_.RowCount() > 1)
        PrintFirstReady();

    const int files = grid_.RowCount() - 1;
    const int change = grid_.RowCount() - rowsBefore;
    host_.SetStatusCaption(u"Súbory: "_s + QString::number(files) + u", "_s
                           + (change >= 0 ? u'+' : u' ') + QString::number(change) + u" o "_s
                           + TimeText() + u" hod."_s
                           + (outputText_.isEmpty() ? QString() : QString(u" – "_s + outputText_))
                           + (waitText_.isEmpty() ? QString() : QString(u" – "_s + waitText_)));
    host_.SetWaitHint(waitText_);
}

void PollService::ScanPattern(const std::string &pattern)
{
    host_.SetStatusCaption(u"Prehľadávam "_s + Shown(pattern) + u"..."_s);
    // A pattern on a system folder or taking the whole home folder, and the PDF
    // printer's own folder, hold no printouts.
    const PathPattern parts = AbsolutePattern(pattern);
    if (!PatternRefusal(pattern).empty() || own_.IsOwnFolder(parts.folder))
        return;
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
    if (!ScanFolder(parts.folder, FileMask(parts.mask), &found, endOfSlice))
        return;
    for (const FoundName &file : found) {
        const std::string full = parts.folder + file.name;
        if (!queued_.Contains(full)) {
            // stat follows a link: only regular files, or links to them, are print files.
            struct stat st;
            bool take = stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !PassedOver(full);
            if (take && printedFiles_.Knows(full)) {
                FileIdentity now;
                take = !(IdentityOf(full, &now) && printedFiles_.NothingNew(full, now));
            }
            if (take) {
                rows.push_back({full, st.st_size});
                queued_.Insert(full);
            }
        }
        endOfSlice();
    }
    AppendRows(rows);
    host_.ProcessMessages();
}

void PollService::AppendRow(const std::string &name, long long bytes)
{
    AppendRows({{name, bytes}});
    queued_.Insert(name);
}

void PollService::AppendRows(const std::vector<NewRow> &rows)
{
    if (rows.empty())
        return;
    const int first = grid_.RowCount();
    grid_.SetRowCount(first + int(rows.size()));
    grid_.SetFixedRows(1);
    const int sizeWidth = grid_.TextWidth(u"10000"_s);
    grid_.SetColumnWidth(1, sizeWidth);
    grid_.SetColumnWidth(0, grid_.ClientWidth() - sizeWidth);
    for (std::size_t i = 0; i < rows.size(); ++i)
        grid_.SetRow(first + int(i), rows[i].name, QString::number(rows[i].bytes / 1024));
}

void PollService::RemoveRow(int row)
{
    const int rows = grid_.RowCount();
    queued_.Erase(grid_.Name(row));
    grid_.DeleteRow(row);
    if (rows - 1 <= 1)
        grid_.SetFixedRows(0);
}

void PollService::FindOwnFiles()
{
    own_ = OwnFiles();
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        const std::string self(exe, std::size_t(n));
        own_.Add(self);
        const std::string folder = self.substr(0, self.rfind('/') + 1);
        own_.Add(folder + "velotyp");
        own_.Add(folder + "velotyp-print");
    }
    own_.Add(Settings().iniPath);
    own_.AddFolder(QFile::encodeName(PdfFolder()).toStdString());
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
    host_.ClearProblem(u"refused:"_s + Shown(name));
    return false;
}

void PollService::RejectNotPrintout(int row)
{
    const std::string name = grid_.Name(row);
    FileIdentity identity;
    if (IdentityOf(name, &identity))
        notPrintouts_[name] = identity;
    RemoveRow(row);
    host_.ReportProblem(u"refused:"_s + Shown(name),
                        u"Súbor \""_s + Shown(name)
                            + u"\" nie je tlačový výstup (program, archív alebo binárne údaje)."
                              u"\nNevytlačím ho a nechám ho na mieste."_s,
                        u"Velotyp"_s);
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
            struct stat st;
            if (stat(name.c_str(), &st) == 0 && ModifiedWithinSettleTime(st.st_mtim))
                timer_.Soon(MsUntilSettled(st.st_mtim));
        }
        if (why != WaitReason::None) {
            if (waitText_.isEmpty())
                waitText_ = WaitText(name, why);
            continue;
        }
        if (!FileLooksLikeText(name)) {
            RejectNotPrintout(row--);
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
    HistoryResult why =
        cameBack_.count(name) != 0 ? HistoryResult::Changed : HistoryResult::Printed;
    PrintedPart printed;
    if (const PrintedPart *before = printedFiles_.Printed(name))
        printed = *before;
    struct stat st;
    const bool settling = stat(name.c_str(), &st) == 0 && ModifiedWithinSettleTime(st.st_mtim);
    if (settling)
        // No need to wait for the timer once it has settled.
        timer_.Soon(MsUntilSettled(st.st_mtim));
    if (!settling && !watch_.BeingWritten(name)) {
        const QString caption = u"Tlačím \""_s + Shown(name) + u'"';
        host_.SetStatusCaption(caption);
        QString pageFormat = caption;
        pageFormat.replace(u'%', u"%%"_s);
        pageFormat += u", strana %i..."_s;
        result = PrintFile(host_, printer_, name, pageFormat, &printed);
    }

    if (result == kLocked && waitText_.isEmpty())
        waitText_ = WaitText(name, settling ? WaitReason::Changing : WaitReason::Writing);

    if (result == kPrintFailed) {
        // The cause, when known, on a line of its own below the usual text.
        const QString cause = LastPrintFailure();
        host_.ReportProblem(u"print:"_s + (cause.isEmpty() ? Shown(name) : cause),
                            u"Chyba pri tlači súboru \""_s + Shown(name) + u"\"."_s
                                + (cause.isEmpty() ? QString() : QString(u'\n' + cause)),
                            QString());
        // The reason first, then the question, and what putting the file
        // aside means: it leaves the folder for the kept copies.
        const RetryAnswer answer = host_.AskRetry(
            name, u"Chyba pri tlači súboru \""_s + Shown(name) + u"\"."_s
                      + (cause.isEmpty() ? QString() : QString(u'\n' + cause))
                      + u"\n\nZopakovať tlač? Inak sa súbor odloží do histórie: z priečinka"
                        u" zmizne a jeho kópia ostane v histórii."_s);
        if (answer == RetryAnswer::PutAside) {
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
        host_.ClearProblem(u"print"_s);
    }

    // Where the built-in PDF printer put the printout is otherwise nowhere to
    // be seen; it stays in the status line until the next printout.
    if (result == kPrinted)
        outputText_ = printer_.LastPdfFile().isEmpty()
                          ? QString()
                          : QString(u"PDF: "_s + printer_.LastPdfFile());

    if (result == kPrinted) {
        if (why != HistoryResult::Discarded)
            host_.FilePrinted(Shown(name));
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
    const int claimed = Claim(name, &printed.opened, printed.end, printed.sum, why,
                              why == HistoryResult::Discarded ? 0 : printed.pages);
    // The name names another file now, one written after the job began: it is
    // a new printout and keeps its place.
    if (claimed == kNotTheSameFile)
        return;
    if (claimed == 0 || claimed == kMissing) {
        printedFiles_.Forget(name);
        host_.ClearProblem(u"claim:"_s + Shown(name));
    } else {
        // Printed but not claimable: it leaves the queue and stays out while
        // unchanged. The user hears of it once; a window's user may also find
        // printing paused, where nobody could lift the pause it stays on.
        if (!printedFiles_.Knows(name)) {
            host_.ReportProblem(
                u"claim:"_s + Shown(name),
                u"Vytlačený súbor \""_s + Shown(name)
                    + u"\" sa nepodarilo vymazať. \nPravdepodobne je len na čítanie. Vymažte ho ručne."_s,
                u"Chyba pri odstraňovaní súboru"_s);
            if (Messages().Attended())
                host_.SetPaused(1);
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

int PollService::Claim(const std::string &name, const FileIdentity *expected, off_t end,
                       const QByteArray &sum, HistoryResult why, unsigned pages)
{
    ClaimRecord record;
    const int result = ClaimFile(name, expected, &record, [this] { host_.ProcessMessages(); });
    if (result == 0) {
        claims_.Add(record, end, sum);
        RecordHistory(record, why, pages);
    }
    return result;
}

void PollService::RecordHistory(const ClaimRecord &claim, HistoryResult why, unsigned pages)
{
    cameBack_.erase(claim.queuedName);
    const std::size_t slash = claim.claimedPath.rfind('/');
    if (slash == std::string::npos)
        return;
    HistoryRecord record;
    record.result = why;
    record.queuedName = claim.queuedName;
    record.bytes = claim.size;
    record.pages = int(std::min<unsigned>(pages, INT_MAX));
    record.claimedName = claim.claimedPath.substr(slash + 1);
    if (why != HistoryResult::Deleted) {
        const int index = printer_.PrinterIndex();
        record.printer = printer_.Printers().value(index).toStdString();
        record.pdfPath = QFile::encodeName(printer_.LastPdfFile()).toStdString();
    }
    if (why == HistoryResult::Discarded)
        record.pdfPath.clear();
    // A log that cannot be written costs the record, never the printout.
    AppendHistory(claim.claimedPath.substr(0, slash), &record);
}

std::vector<std::string> PollService::PatternFolders() const
{
    std::vector<std::string> folders;
    for (int i = 0; i < kPatternCount; ++i) {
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

bool PollService::MatchesAPattern(const std::string &full) const
{
    for (int i = 0; i < kPatternCount; ++i) {
        const std::string pattern = Setting(SettingId(Key::Path1 + i)).text;
        if (pattern.empty())
            continue;
        const PathPattern parts = AbsolutePattern(pattern);
        if (full.size() <= parts.folder.size()
            || full.compare(0, parts.folder.size(), parts.folder) != 0)
            continue;
        const std::string name = full.substr(parts.folder.size());
        if (name.find('/') == std::string::npos && name.front() != '.'
            && FileMask(parts.mask).Matches(name))
            return true;
    }
    return false;
}

void PollService::LookAfterClaims()
{
    if (!claims_.Empty()) {
        const std::vector<std::string> back =
            claims_.Check([this](const std::string &full) { return MatchesAPattern(full); });
        for (const std::string &name : back) {
            struct stat st;
            if (!queued_.Contains(name) && stat(name.c_str(), &st) == 0) {
                AppendRow(name, st.st_size);
                cameBack_.insert(name);
            }
        }
    }
    const std::time_t now = std::time(nullptr);
    const std::vector<std::string> purged = purge_.Tick(
        PatternFolders(), HistoryDays(), HistoryMB(),
        [this](const std::string &path) { return claims_.Watching(path); }, now);
    std::vector<std::string> logs;
    for (const std::string &path : purged) {
        MarkHistoryPurged(path);
        const std::string folder = path.substr(0, path.rfind('/'));
        if (std::find(logs.begin(), logs.end(), folder) == logs.end())
            logs.push_back(folder);
    }
    // Records go once their files are past HistoryDays; a day at least, so
    // that with HistoryDays=0 today's printouts can still be looked up.
    const std::time_t oldest = now - std::time_t(std::max(HistoryDays(), 1)) * 86400;
    for (const std::string &folder : logs)
        DropHistoryBefore(folder, oldest);
}

void PollService::DeleteSelected()
{
    SyncIndex();
    const int row = grid_.SelectedRow();
    if (row < 1 || row >= grid_.RowCount())
        return;
    const std::string name = grid_.Name(row);
    // The file being printed is held by the job; removing it now would let the
    // tick act on the wrong row when the job returns.
    ClaimRecord record;
    if (name == printing_ || ClaimFile(name, nullptr, &record) != 0) {
        Messages().Beep();
        return;
    }
    RecordHistory(record, HistoryResult::Deleted, 0);
    // A writer may still be adding to it: what it adds later prints.
    claims_.Add(record, record.size, record.checksum);
    backoff_.Forget(name);
    printedFiles_.Forget(name);
    RemoveRow(row);
}

void PollService::DeleteAll()
{
    // One attempt per row, from the last up; a file that cannot be deleted is
    // passed over with a beep and the walk goes on.
    for (int row = grid_.RowCount() - 1; row >= 1; --row) {
        if (row >= grid_.RowCount())
            continue;
        grid_.SetSelectedRow(row);
        DeleteSelected();
    }
}

bool PollService::ContextPopupAt(int row)
{
    if (row < 1 || row >= grid_.RowCount())
        return false;
    grid_.SetSelectedRow(row);
    return true;
}

void PollService::SyncIndex()
{
    const int rows = grid_.RowCount();
    if (queued_.Size() == static_cast<std::size_t>(rows > 1 ? rows - 1 : 0))
        return;
    queued_.Clear();
    for (int r = 1; r < rows; ++r)
        queued_.Insert(grid_.Name(r));
}

int PollService::RowOf(const std::string &name) const
{
    const int rows = grid_.RowCount();
    if (rows > 1 && grid_.Name(1) == name)
        return 1;
    for (int r = 2; r < rows; ++r)
        if (grid_.Name(r) == name)
            return r;
    return -1;
}
