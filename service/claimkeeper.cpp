/*
 * Carries files from the queue through claiming, history, watching and purging. Claims made after
 * a job or of a deleted file go through ClaimFile; the claimed file is then added to watch_ and
 * its record written through history_. Each claim sets changed_, so that Purge knows the hidden
 * folders may differ. Purge throttles HistoryPurge by the steady clock_ and by wall time, and uses
 * seen_ to judge whether the folder watch reports changes in those folders.
 */
#include "service/claimkeeper.h"

#include "service/historyrecorder.h"
#include "settings/settings.h"

#include <algorithm>
#include <ctime>

ClaimKeeper::ClaimKeeper(HistoryRecorder &history, const Clock &clock, Seen seen)
    : history_(history), clock_(SteadyUnlessGiven(clock)), seen_(std::move(seen)), watch_(clock)
{
}

namespace {

// "/q/.velotyp/x" gives "/q/.velotyp/"; a path without a slash gives an empty string.
std::string FolderOf(const std::string &path) { return path.substr(0, path.rfind('/') + 1); }

} // namespace

int ClaimKeeper::ClaimAfterJob(const std::string &name, const FileIdentity *expected, off_t end,
                               const QByteArray &sum, HistoryResult why, unsigned pages,
                               const BetweenBlocks &between)
{
    ClaimRecord record;
    const int result = ClaimFile(name, expected, &record, between);
    if (result == 0) {
        // The file is watched before the step hook runs and before its record is written.
        Watch(record, end, sum);
        if (hook_)
            hook_(JobStep::Claimed);
        Record(record, why, pages);
    }
    return result;
}

void ClaimKeeper::Watch(const ClaimRecord &claim, off_t end, const QByteArray &sum)
{
    changed_ = true;
    // The watch counts the folder as seen only when seen_ is given and reports it.
    watch_.Add(claim, end, sum, seen_ && seen_(FolderOf(claim.claimedPath)));
}

int ClaimKeeper::ClaimDeleted(const std::string &name)
{
    ClaimRecord record;
    const int result = ClaimFile(name, nullptr, &record);
    if (result != 0)
        return result;
    changed_ = true;
    Record(record, HistoryResult::Deleted, 0);
    // A writer may still be adding to it: what it adds later prints.
    watch_.Add(record, record.size, record.checksum, seen_ && seen_(FolderOf(record.claimedPath)));
    return 0;
}

void ClaimKeeper::Record(const ClaimRecord &claim, HistoryResult why, unsigned pages)
{
    // Writing a record clears the came-back mark, so only the next record after CameBack carries
    // it.
    cameBack_.erase(claim.queuedName);
    history_.Record(claim, why, pages);
}

std::vector<std::string> ClaimKeeper::CheckWatched(const ClaimWatch::Matches &matches,
                                                   bool everything)
{
    if (watch_.Empty())
        return {};
    return watch_.Check(matches, everything);
}

void ClaimKeeper::Purge(const std::vector<std::string> &patternFolders)
{
    const double clock = clock_();
    const std::time_t now = std::time(nullptr);
    // allSeen is false without seen_; with no pattern folders and seen_ given it is true.
    const bool allSeen =
        seen_ && std::all_of(patternFolders.begin(), patternFolders.end(), [&](const auto &f) {
            return seen_(f + kClaimFolder + "/");
        });
    const bool mayBeDue = changed_ || now >= nextExpiry_ || !allSeen;
    // A purge is skipped only when one has run, the last run left nothing, the hour is not up, and
    // either the minute is not up or nothing may be due. With changed_ false, every folder seen
    // and nextExpiry_ ahead, a call two minutes later still skips until purgeAnyway_.
    if (purged_ && !morePending_ && clock < purgeAnyway_ && (clock < nextPurge_ || !mayBeDue))
        return;
    purged_ = true;
    changed_ = false;
    nextPurge_ = clock + kPurgeSeconds;
    purgeAnyway_ = clock + kPurgeAnywaySeconds;
    const std::vector<std::string> purged = purge_.Tick(
        patternFolders, HistoryDays(), HistoryMB(),
        [this](const std::string &path) { return watch_.Watching(path); }, now);
    // A run that purged all it may leaves more for the next.
    morePending_ = purged.size() >= std::size_t(HistoryPurge::kPerTick);
    nextExpiry_ = purge_.NextExpiry();
    std::vector<std::string> logs;
    for (const std::string &path : purged) {
        MarkHistoryPurged(path);
        // Each folder that lost files is listed once, without a trailing slash.
        const std::string folder = path.substr(0, path.rfind('/'));
        if (std::find(logs.begin(), logs.end(), folder) == logs.end())
            logs.push_back(folder);
    }
    // Records go once their files are past HistoryDays; a day at least, so
    // that with HistoryDays=0 today's printouts can still be looked up.
    const std::time_t oldest = now - std::time_t(std::max(HistoryDays(), 1)) * kSecondsPerDay;
    for (const std::string &folder : logs)
        DropHistoryBefore(folder, oldest);
}
