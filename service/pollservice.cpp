#include "service/pollservice.h"

#include "platform/files.h"
#include "platform/messages.h"
#include "platform/timer.h"
#include "service/folderscan.h"
#include "service/printjob.h"
#include "service/queuegrid.h"
#include "service/servicehost.h"
#include "settings/settings.h"

#include <QFile>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <climits>
#include <ctime>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

bool g_busy = false;
bool g_setupOpen = false;

namespace {

constexpr int kPatternCount = 5;

// A file modified this recently may still be written to: a writer that opens,
// appends and closes again looks finished to every open-file check between its
// writes.
constexpr long long kSettleNs = 2'000'000'000LL;

QString Shown(const std::string &name)
{
    return QFile::decodeName(QByteArray::fromStdString(name));
}

long long Nanoseconds(const timespec &t)
{
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

// Modified within the settling time of now. A time stamp ahead of the clock by
// no more than that counts too (a writer on a server with a clock slightly
// ahead); one far in the future cannot belong to a write going on now and must
// not hold up the queue for good.
bool RecentlyModified(const std::string &name)
{
    struct stat st;
    if (stat(name.c_str(), &st) != 0)
        return false;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const long long age = Nanoseconds(now) - Nanoseconds(st.st_mtim);
    return age < kSettleNs && age > -kSettleNs;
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

PollService::PollService(ServiceHost &host, QueueGrid &grid, TickTimer &timer, Printer &printer)
    : host_(host), grid_(grid), timer_(timer), printer_(printer)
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
    // The interval comes from the setting; a value of 0 or less leaves the
    // service without ticks.
    const long long ms = static_cast<long long>(Setting(Key::Timer).number) * 1000;
    if (ms <= 0)
        return;
    timerId_ = timer_.Start(static_cast<int>(std::min<long long>(ms, INT_MAX)));
}

void PollService::ScanAndPrint()
{
    if (g_busy || g_setupOpen)
        return;
    BusyGuard busy;
    SyncIndex();
    const int rowsBefore = grid_.RowCount();

    for (int i = 0; i < kPatternCount; ++i) {
        const std::string pattern = Setting(SettingId(Key::Path1 + i)).text;
        if (!pattern.empty())
            ScanPattern(pattern);
    }

    if (!host_.IsPaused() && grid_.RowCount() > 1)
        PrintHead();

    const int files = grid_.RowCount() - 1;
    const int change = grid_.RowCount() - rowsBefore;
    host_.SetStatusCaption(u"Súbory: "_s + QString::number(files) + u", "_s
                           + (change >= 0 ? u'+' : u' ') + QString::number(change) + u" o "_s
                           + TimeText() + u" hod."_s);
}

void PollService::ScanPattern(const std::string &pattern)
{
    host_.SetStatusCaption(u"Prehľadávam "_s + Shown(pattern) + u"..."_s);
    const PathPattern parts = SplitPattern(pattern);
    std::vector<FoundName> found;
    if (!ScanFolder(parts.folder, FileMask(parts.mask), &found))
        return;
    for (const FoundName &file : found) {
        const std::string full = parts.folder + file.name;
        if (queued_.find(full) == queued_.end()) {
            // stat follows a link: only regular files, or links to them, are print files.
            struct stat st;
            if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            AppendRow(full, st.st_size);
        }
        host_.ProcessMessages();
    }
}

void PollService::AppendRow(const std::string &name, long long bytes)
{
    const int row = grid_.RowCount();
    grid_.SetRowCount(row + 1);
    grid_.SetFixedRows(1);
    const int sizeWidth = grid_.TextWidth(u"10000"_s);
    grid_.SetColumnWidth(1, sizeWidth);
    grid_.SetColumnWidth(0, grid_.ClientWidth() - sizeWidth);
    grid_.SetRow(row, name, QString::number(bytes / 1024));
    queued_.insert(name);
}

void PollService::RemoveRow(int row)
{
    const int rows = grid_.RowCount();
    queued_.erase(grid_.Name(row));
    for (int r = row; r + 1 < rows; ++r)
        grid_.SetRow(r, grid_.Name(r + 1), grid_.Size(r + 1));
    grid_.SetRowCount(rows - 1);
    if (rows - 1 <= 1)
        grid_.SetFixedRows(0);
}

void PollService::PrintHead()
{
    const std::string name = grid_.Name(1);
    printing_ = name;
    ClearOnExit forget{printing_};

    int result = kLocked;
    FileIdentity printed;
    if (!RecentlyModified(name)) {
        const QString caption = u"Tlačím \""_s + Shown(name) + u'"';
        host_.SetStatusCaption(caption);
        QString pageFormat = caption;
        pageFormat.replace(u'%', u"%%"_s);
        pageFormat += u", strana %i..."_s;
        result = PrintFile(host_, printer_, name, pageFormat, &printed);
    }

    if (result == kPrintFailed) {
        const MsgAnswer answer = Messages().Show(
            u"Chyba pri tlači súboru \""_s + Shown(name) + u"\". \nZopakovať tlač?"_s,
            u"Chyba tlače"_s, MsgButtons::YesNo, MsgIcon::None);
        if (answer == MsgAnswer::No)
            result = kPrinted;
    }

    if (result == kPrinted) {
        // Deleting a file that changed since it was opened would lose what was
        // added: it stays at the head and is printed again.
        FileIdentity now;
        if (!IdentityOf(name, &now) || !(now == printed))
            return;
        if (DeleteFileAt(name) != 0) {
            Messages().Show(
                u"Vytlačený súbor \""_s + Shown(name)
                    + u"\" sa nepodarilo vymazať. \nPravdepodobne je len na čítanie. Vymažte ho ručne."_s,
                u"Chyba pri odstraňovaní súboru"_s, MsgButtons::Ok, MsgIcon::None);
            host_.SetPaused(1);
        }
    }

    if (result == kPrinted || result == kAborted) {
        const int row = RowOf(name);
        if (row > 0) {
            RemoveRow(row);
            grid_.SetSelectedRow(grid_.RowCount() > 1 ? 1 : -1);
        }
    }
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
    if (name == printing_ || DeleteFileAt(name) != 0) {
        Messages().Beep();
        return;
    }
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
    if (queued_.size() == static_cast<std::size_t>(rows > 1 ? rows - 1 : 0))
        return;
    queued_.clear();
    for (int r = 1; r < rows; ++r)
        queued_.insert(grid_.Name(r));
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
