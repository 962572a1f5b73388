// Following the jobs the server accepted: their state, and canceling one.

#include "printing/cupsprinter.h"

#include "platform/platformerror.h"
#include "printing/cupslibrary.h"

#include <map>

namespace {

JobProgress ProgressOfState(ipp_jstate_t state)
{
    switch (state) {
    case IPP_JSTATE_PENDING:
    case IPP_JSTATE_HELD:
    case IPP_JSTATE_PROCESSING:
        return JobProgress::Pending;
    case IPP_JSTATE_STOPPED:
        return JobProgress::Stopped;
    case IPP_JSTATE_CANCELED:
        return JobProgress::Canceled;
    case IPP_JSTATE_ABORTED:
        return JobProgress::Aborted;
    case IPP_JSTATE_COMPLETED:
        return JobProgress::Completed;
    }
    return JobProgress::Unknown;
}

// The state of every job of the server in the list which; false when the
// server could not be asked.
bool ReadJobs(int which, std::map<int, JobProgress> *states)
{
    cups_job_t *jobs = nullptr;
    const int count = Cups().getJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, which);
    if (count < 0)
        return false;
    for (int i = 0; i < count; ++i)
        (*states)[jobs[i].id] = ProgressOfState(jobs[i].state);
    Cups().freeJobs(count, jobs);
    // An empty list and a failed request both give 0 jobs.
    return count > 0 || Cups().lastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

} // namespace

std::vector<JobProgress> CupsPrinter::ProgressOf(const std::vector<int> &jobIds)
{
    std::vector<JobProgress> progress(jobIds.size(), JobProgress::Unknown);
    if (jobIds.empty())
        return progress;
    try {
        std::map<int, JobProgress> states;
        if (!ReadJobs(CUPS_WHICHJOBS_ACTIVE, &states))
            return progress;
        bool allActive = true;
        for (int id : jobIds)
            allActive = allActive && states.count(id) != 0;
        if (!allActive && !ReadJobs(CUPS_WHICHJOBS_ALL, &states))
            return progress;
        for (std::size_t i = 0; i < jobIds.size(); ++i) {
            const auto found = states.find(jobIds[i]);
            progress[i] = found == states.end() ? JobProgress::Lost : found->second;
        }
    } catch (const PlatformError &) {
        // Without libcups nothing can be known of the jobs.
    }
    return progress;
}

bool CupsPrinter::CancelJob(int jobId)
{
    try {
        return Cups().cancelJob2(CUPS_HTTP_DEFAULT, nullptr, jobId, 0) == IPP_STATUS_OK;
    } catch (const PlatformError &) {
        return false;
    }
}
