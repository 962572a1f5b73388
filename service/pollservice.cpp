// The poll tick: the timer, the folder watch, and the claimed files looked
// after between scans.

#include "service/pollservice.h"

#include "platform/files.h"
#include "platform/timer.h"
#include "service/claim.h"
#include "service/folderscan.h"
#include "service/queuegrid.h"
#include "service/servicehost.h"
#include "service/statusline.h"
#include "settings/patternguard.h"
#include "settings/settings.h"

#include <algorithm>
#include <climits>
#include <utility>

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

} // namespace

PollService::PollService(ServiceHost &host, QueueGrid &grid, TickTimer &timer, Printer &printer,
                         const Clock &clock)
    : host_(host), grid_(grid), timer_(timer), printer_(printer), clock_(SteadyUnlessGiven(clock)),
      history_(printer),
      claims_(history_, clock, [this](const std::string &folder) { return watch_.Sees(folder); }),
      follower_(printer, clock), backoff_(clock)
{
    history_.onSent = [this](const HistoryRecord &record) {
        follower_.Sent(record, journal_.MarkOf(record.jobId));
    };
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
    waitIsHold_ = false;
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
    std::vector<std::string> requests;
    for (std::string &path : watch_.TakeTouched()) {
        if (!InClaimFolder(path))
            arrivals.push_back(std::move(path));
        else if (IsDecisionRequest(path))
            requests.push_back(std::move(path));
        else
            claims_.Touched(path);
    }
    LookAfterClaims(rescan);
    FollowJobs();

    for (int i = 0; i < kPathCount; ++i) {
        const std::string pattern = Setting(SettingId(Key::Path1 + i)).text;
        if (!pattern.empty())
            ScanPattern(pattern, arrivals);
    }

    // After the scan, so that a file written just before its request is
    // found; before printing, so that a file let go prints at once.
    TakeDecisions(std::move(requests), rescan);

    if (host_.IsPaused() == PauseState::Running && grid_.RowCount() > 1)
        PrintFirstReady();
    CountHeld();

    const int files = grid_.RowCount() - 1;
    const int change = grid_.RowCount() - rowsBefore;
    const QString caption = TickCaption(files, change, outputText_, WaitWithHeld());
    // Which INI file is in use is said once, with the first tick.
    host_.SetStatusCaption(std::exchange(iniNoteDue_, false) ? WithIniNote(caption) : caption);
    host_.SetWaitHint(waitText_);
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
