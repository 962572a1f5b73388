// Following the jobs the server accepted: their state, canceling one, and
// finding one by its mark.

#include "printing/cupsprinter.h"

#include "platform/platformerror.h"
#include "printing/cupslibrary.h"

#include <cstring>
#include <map>

namespace {

JobProgress ProgressOfState(int state)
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
    default:
        return JobProgress::Unknown;
    }
}

struct ServerJob {
    JobProgress progress = JobProgress::Unknown;
    std::string mark; // empty for a job sent without one
};

// The jobs of the server in the list which ("not-completed" or "all"), only
// this user's when mine; false when the server could not be asked. Raises
// PlatformError without libcups.
bool ReadJobs(const char *which, bool mine, std::map<int, ServerJob> *jobs)
{
    const CupsLibrary &cups = Cups();
    ipp_t *request = cups.ippNewRequest(IPP_OP_GET_JOBS);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                      "ipp://localhost/");
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                      cups.user());
    if (mine)
        cups.ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, which);
    const char *const wanted[] = {"job-id", "job-state", CupsPrinter::kJobMarkAttribute};
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3,
                       nullptr, wanted);
    ipp_t *response = cups.doRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response)
        return false;
    const bool answered = cups.ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    if (answered) {
        // Each job is a group of its own; an attribute without a name
        // separates two groups.
        int id = 0;
        ServerJob job;
        const auto endOfJob = [&] {
            if (id > 0)
                (*jobs)[id] = job;
            id = 0;
            job = ServerJob();
        };
        for (ipp_attribute_t *a = cups.ippFirstAttribute(response); a;
             a = cups.ippNextAttribute(response)) {
            const char *name = cups.ippGetName(a);
            if (!name || cups.ippGetGroupTag(a) != IPP_TAG_JOB) {
                endOfJob();
            } else if (std::strcmp(name, "job-id") == 0) {
                id = cups.ippGetInteger(a, 0);
            } else if (std::strcmp(name, "job-state") == 0) {
                job.progress = ProgressOfState(cups.ippGetInteger(a, 0));
            } else if (std::strcmp(name, CupsPrinter::kJobMarkAttribute) == 0) {
                const char *value = cups.ippGetString(a, 0, nullptr);
                job.mark = value ? value : "";
            }
        }
        endOfJob();
    }
    cups.ippDelete(response);
    return answered;
}

} // namespace

std::vector<JobProgress> CupsPrinter::ProgressOf(const std::vector<SentJob> &sent)
{
    std::vector<JobProgress> progress(sent.size(), JobProgress::Unknown);
    if (sent.empty())
        return progress;
    try {
        std::map<int, ServerJob> jobs;
        if (!ReadJobs("not-completed", false, &jobs))
            return progress;
        bool allActive = true;
        for (const SentJob &s : sent)
            allActive = allActive && jobs.count(s.id) != 0;
        if (!allActive && !ReadJobs("all", false, &jobs))
            return progress;
        for (const SentJob &s : sent) {
            const auto found = jobs.find(s.id);
            if (found != jobs.end() && !s.mark.empty() && found->second.mark == s.mark)
                marksKept_ = true;
        }
        for (std::size_t i = 0; i < sent.size(); ++i) {
            const auto found = jobs.find(sent[i].id);
            // Under the id of a marked job, a job with another mark or none is
            // another job; unless the server was never seen to keep marks,
            // where the id alone counts.
            const bool another = found != jobs.end() && !sent[i].mark.empty() && marksKept_
                                 && found->second.mark != sent[i].mark;
            progress[i] =
                found == jobs.end() || another ? JobProgress::Lost : found->second.progress;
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
        // Every job of this user, ended or not: a job may have printed
        // already by the time its mark is looked for.
        std::map<int, ServerJob> jobs;
        if (!ReadJobs("all", true, &jobs))
            return -1;
        for (const auto &[id, job] : jobs)
            if (job.mark == mark)
                return id;
        return 0;
    } catch (const PlatformError &) {
        return -1;
    }
}
