// Finishing the job a run killed in its middle left in flight: the step after
// the last one its record shows is taken, so the file is neither printed again
// nor left without its history record.

#include "service/claimkeeper.h"

#include "platform/filestatus.h"
#include "service/historylog.h"
#include "service/historyrecorder.h"

#include <algorithm>

namespace {

bool SameFile(const FileIdentity &a, const FileIdentity &b)
{
    return a.device == b.device && a.inode == b.inode;
}

// The claimed file in hidden that is the file the job printed; empty when
// there is none (the user removed it, or it was purged).
std::string FindClaimed(const std::string &hidden, const JobIntent &job)
{
    const std::string base = job.queuedName.substr(job.queuedName.rfind('/') + 1);
    const std::string ending = "-" + base;
    std::string found;
    ListFolder(hidden, [&](std::string_view name, EntryKind) {
        if (!found.empty() || name.empty() || name.front() == '.' || name.size() <= ending.size()
            || name.substr(name.size() - ending.size()) != ending)
            return;
        const std::string path = hidden + "/" + std::string(name);
        FileIdentity id;
        if (IdentityOf(path, &id) && SameFile(id, job.opened))
            found = path;
    });
    return found;
}

// The PDF the job published under its final name, found by the identity of
// the file it was written to; empty when it was never published.
std::string PublishedPdf(const JobIntent &job)
{
    std::string found;
    if (job.output.inode == 0 || job.outputFolder.empty())
        return found;
    ListFolder(job.outputFolder, [&](std::string_view name, EntryKind) {
        if (!found.empty() || name.empty() || name.front() == '.')
            return;
        const std::string path = job.outputFolder + std::string(name);
        FileIdentity id;
        if (IdentityOf(path, &id) && SameFile(id, job.output))
            found = path;
    });
    return found;
}

bool HasRecord(const std::string &hidden, const std::string &claimedPath)
{
    const std::string name = claimedPath.substr(claimedPath.rfind('/') + 1);
    const std::vector<HistoryRecord> records = ReadHistory(hidden);
    return std::any_of(records.begin(), records.end(),
                       [&](const HistoryRecord &r) { return r.claimedName == name; });
}

} // namespace

int ClaimKeeper::FinishOpenJob(const std::string &patternFolder, JobIntent *unclaimed,
                               const FindJob &findJob)
{
    const std::string hidden = patternFolder + kClaimFolder;
    JobIntent job;
    if (!ReadJobIntent(hidden, &job)) {
        // A record cut short by a crash was never followed by a hand-over.
        DropJobIntent(hidden);
        return 0;
    }
    int result = 0;
    // Killed between the PDF getting its name and the record saying so: the
    // PDF is complete and the job accepted.
    if (!job.accepted) {
        job.pdfPath = PublishedPdf(job);
        job.accepted = !job.pdfPath.empty();
    }
    // Killed between the print server taking the job and the record getting
    // its id: the server keeps the job's mark. A server that cannot be asked
    // leaves the job as not accepted, so its file prints again rather than
    // not at all.
    if (!job.accepted && job.outputFolder.empty() && !job.mark.empty() && findJob) {
        if (const int id = findJob(job.mark); id > 0) {
            job.jobId = id;
            job.accepted = true;
        }
    }
    // A job the printer never accepted printed nothing: its file is still
    // queued by name and prints as any other.
    if (job.accepted) {
        FileIdentity now;
        if (IdentityOf(job.queuedName, &now) && SameFile(now, job.opened)) {
            ClaimRecord claim;
            result = ClaimFile(job.queuedName, &job.opened, &claim);
            if (result == 0) {
                Watch(claim, job.end, job.sum);
                history_.RecordAs(claim, job.why, job.pages, job.printer, job.pdfPath, job.jobId);
            } else if (result != kNotTheSameFile && result != kMissing) {
                *unclaimed = job;
            } else {
                result = 0;
            }
        } else if (const std::string claimed = FindClaimed(hidden, job);
                   !claimed.empty() && !HasRecord(hidden, claimed)) {
            // Claimed just before the run ended: only its record is missing.
            ClaimRecord claim;
            claim.queuedName = job.queuedName;
            claim.claimedPath = claimed;
            DescribeClaimed(&claim);
            Watch(claim, job.end, job.sum);
            history_.RecordAs(claim, job.why, job.pages, job.printer, job.pdfPath, job.jobId);
        }
    }
    DropJobIntent(hidden);
    return result;
}
