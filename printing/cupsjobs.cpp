// Following the jobs the server accepted: their state, canceling one, and
// finding one by its mark.

#include "printing/cupsprinter.h"

#include "platform/platformerror.h"
#include "printing/cupslibrary.h"

#include <cstring>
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

int CupsPrinter::FindMarkedJob(const std::string &mark)
{
    if (mark.empty())
        return 0;
    try {
        const CupsLibrary &cups = Cups();
        // Every job of this user, ended or not: a job may have printed
        // already by the time its mark is looked for.
        ipp_t *request = cups.ippNewRequest(IPP_OP_GET_JOBS);
        cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                          "ipp://localhost/");
        cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                          cups.user());
        cups.ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
        cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr,
                          "all");
        const char *const wanted[] = {"job-id", kJobMarkAttribute};
        cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2,
                           nullptr, wanted);
        ipp_t *response = cups.doRequest(CUPS_HTTP_DEFAULT, request, "/");
        if (!response)
            return -1;
        int found = -1;
        if (cups.ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
            found = 0;
            // Each job is a group of its own; an attribute without a name
            // separates two groups.
            int id = 0;
            bool marked = false;
            const auto endOfJob = [&] {
                if (found == 0 && marked && id > 0)
                    found = id;
                id = 0;
                marked = false;
            };
            for (ipp_attribute_t *a = cups.ippFirstAttribute(response); a;
                 a = cups.ippNextAttribute(response)) {
                const char *name = cups.ippGetName(a);
                if (!name || cups.ippGetGroupTag(a) != IPP_TAG_JOB) {
                    endOfJob();
                    continue;
                }
                if (std::strcmp(name, "job-id") == 0) {
                    id = cups.ippGetInteger(a, 0);
                } else if (std::strcmp(name, kJobMarkAttribute) == 0) {
                    const char *value = cups.ippGetString(a, 0, nullptr);
                    marked = value && mark == value;
                }
            }
            endOfJob();
        }
        cups.ippDelete(response);
        return found;
    } catch (const PlatformError &) {
        return -1;
    }
}
