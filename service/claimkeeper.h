#pragma once

// What becomes of files that leave the queue: each is claimed (moved into the
// hidden folder beside it), gets its history record, and is watched for
// writers that still add to it; what they add comes back to be printed, and
// claimed files past HistoryDays or HistoryMB are purged with their records.

#include "platform/clock.h"
#include "service/claim.h"
#include "service/claimwatch.h"
#include "service/history.h"
#include "service/historypurge.h"
#include "service/jobjournal.h"

#include <QByteArray>

#include <functional>

#include <string>
#include <unordered_set>
#include <vector>

class HistoryRecorder;

class ClaimKeeper {
public:
    // Whether the folder watch reports every change in a folder (spelled
    // ending in "/").
    using Seen = std::function<bool(const std::string &)>;
    ClaimKeeper(HistoryRecorder &history, const Clock &clock, Seen seen = {});

    // Claims a file after its job (or handed over with "Nie"): its bytes
    // [0, end) with checksum sum count as dealt with. With expected, only
    // that file. Returns 0 or the error code a delete would have given.
    int ClaimAfterJob(const std::string &name, const FileIdentity *expected, off_t end,
                      const QByteArray &sum, HistoryResult why, unsigned pages,
                      const BetweenBlocks &between);
    // Finishes the job an earlier run left in flight in the hidden folder of
    // patternFolder (spelled ending in "/"): a job the printer accepted has its
    // file claimed and its history record written, as if the run had gone on;
    // one it never accepted is forgotten, and its file prints as any other.
    // Returns 0, or the code the claim failed with (*unclaimed then says
    // what the job printed of the file still in the queue). findJob asks the
    // print server for the id of the job carrying a mark (see
    // Printer::FindMarkedJob).
    using FindJob = std::function<int(const std::string &mark)>;
    int FinishOpenJob(const std::string &patternFolder, JobIntent *unclaimed,
                      const FindJob &findJob);
    // Runs at each step of a claim after a job; for tests that stop there.
    void SetStepHook(JobStepHook hook) { hook_ = std::move(hook); }

    // Claims a file deleted from the queue by hand; 0 or the error code.
    int ClaimDeleted(const std::string &name);

    // A file in a hidden folder the folder watch saw change.
    void Touched(const std::string &claimedPath)
    {
        watch_.Touched(claimedPath);
        changed_ = true;
    }
    // Looks at the claimed files under watch that are due (all of them with
    // everything); returns the names written beside their old names to be
    // printed. matches: whether the print patterns match a full name.
    std::vector<std::string> CheckWatched(const ClaimWatch::Matches &matches, bool everything);
    // Purges claimed files past the limits, and their records. The hidden
    // folders are listed at most once a minute, and only when something
    // may be due: a claim or a change in them since the last listing, the
    // oldest kept file past the days kept, a folder the watch cannot see;
    // at every call while a run leaves more to purge; and once an hour in
    // any case (the limits are read from the INI file anew then).
    void Purge(const std::vector<std::string> &patternFolders);

    static constexpr double kPurgeSeconds = 60;
    static constexpr double kPurgeAnywaySeconds = 3600;

    // A file queued again because it changed after printing: its next record
    // says so.
    void CameBack(const std::string &name) { cameBack_.insert(name); }
    bool HasComeBack(const std::string &name) const { return cameBack_.count(name) != 0; }

private:
    void Record(const ClaimRecord &claim, HistoryResult why, unsigned pages);
    // Watches a claimed file whose bytes [0, end) were printed.
    void Watch(const ClaimRecord &claim, off_t end, const QByteArray &sum);

    HistoryRecorder &history_;
    JobStepHook hook_;
    Clock clock_;
    Seen seen_;
    ClaimWatch watch_;
    HistoryPurge purge_;
    bool purged_ = false;  // a purge has run
    bool changed_ = false; // a claim or a change in a hidden folder since
    bool morePending_ = false;
    double nextPurge_ = 0;
    double purgeAnyway_ = 0;
    std::time_t nextExpiry_ = 0;
    std::unordered_set<std::string> cameBack_;
};
