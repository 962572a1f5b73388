/*
 * Follows print-server jobs that were accepted but have not yet ended. Sent adds freshly written
 * records, and the first Follow also loads every record still marked Sent from all logs, skipping
 * ids already added. Each Follow, at most every kFollowSeconds by the clock, asks the Printer
 * about all open jobs in one call. It marks each ended job in its own history log and returns it
 * with whether its printout is to be printed again; the others stay open.
 */
#include "service/jobfollower.h"

#include "platform/printer.h"
#include "service/historylog.h"

#include <algorithm>

JobFollower::JobFollower(Printer &printer, const Clock &clock)
    : printer_(printer), clock_(SteadyUnlessGiven(clock))
{
}

void JobFollower::Sent(const HistoryRecord &record, const std::string &mark)
{
    // Only a positive job id still in the Sent state is followed.
    if (record.jobId > 0 && record.jobState == JobState::Sent)
        open_.push_back({record, mark});
}

std::vector<JobFollower::Ended> JobFollower::Follow()
{
    if (!loaded_) {
        loaded_ = true;
        // Skips jobs already passed to Sent before the first Follow; jobs loaded from the log have
        // no mark.
        for (const HistoryRecord &r : ReadAllHistory())
            if (r.jobState == JobState::Sent
                && std::none_of(open_.begin(), open_.end(),
                                [&](const Open &o) { return o.record.id == r.id; }))
                open_.push_back({r, std::string()});
    }
    const double now = clock_();
    // next_ starts at 0, so the first call with open jobs asks at once; a call at 12.0 sets the
    // next one to 17.0.
    if (open_.empty() || now < next_)
        return {};
    next_ = now + kFollowSeconds;

    std::vector<SentJob> jobs;
    for (const Open &o : open_)
        jobs.push_back({o.record.jobId, o.mark});
    // progress[i] answers open_[i]; a shorter answer leaves the rest Unknown, and they stay open.
    const std::vector<JobProgress> progress = printer_.ProgressOf(jobs);
    std::vector<Ended> ended;
    std::vector<Open> stillOpen;
    for (std::size_t i = 0; i < open_.size(); ++i) {
        HistoryRecord r = open_[i].record;
        bool requeue = false;
        switch (i < progress.size() ? progress[i] : JobProgress::Unknown) {
        case JobProgress::Unknown:
        case JobProgress::Pending:
            stillOpen.push_back(open_[i]);
            continue;
        case JobProgress::Completed:
            r.jobState = JobState::Completed;
            break;
        case JobProgress::Canceled:
            r.jobState = JobState::Canceled;
            break;
        case JobProgress::Stopped:
            // Printed again only once the stopped job is gone, or both could
            // print once the printer goes on.
            if (!printer_.CancelJob(r.jobId)) {
                stillOpen.push_back(open_[i]);
                continue;
            }
            r.jobState = JobState::Failed;
            requeue = true;
            break;
        case JobProgress::Aborted:
            r.jobState = JobState::Failed;
            requeue = true;
            break;
        case JobProgress::Lost:
            r.jobState = JobState::Failed;
            // Printed again only if sent under 86400 seconds ago: one sent an hour ago is
            // requeued, one sent two days ago is only marked Failed.
            requeue = std::time(nullptr) - r.time < kLostJobSeconds;
            break;
        }
        // The mark goes to the folder the record came from, before the job is returned as ended.
        MarkHistoryJob(r.folder, r.id, r.jobId, r.jobState);
        ended.push_back({r, requeue});
    }
    open_ = std::move(stillOpen);
    return ended;
}
