// How each end the print server reports for a job is marked on its record,
// and which ends print the kept printout again.

#include "fakeprinter.h"
#include "tempdir.h"

#include "service/historylog.h"
#include "service/jobfollower.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A printer whose server reports progress for every job, and cancels a job
// when cancelable.
class ServerPrinter : public FakePrinter {
public:
    std::vector<JobProgress> ProgressOf(const std::vector<SentJob> &jobs) override
    {
        std::vector<int> ids;
        for (const SentJob &job : jobs)
            ids.push_back(job.id);
        asked.push_back(ids);
        return std::vector<JobProgress>(jobs.size(), progress);
    }
    bool CancelJob(int id) override
    {
        canceled.push_back(id);
        return cancelable;
    }
    JobProgress progress = JobProgress::Pending;
    bool cancelable = true;
    std::vector<std::vector<int>> asked;
    std::vector<int> canceled;
};

struct EndCase {
    const char *name;
    JobProgress progress;
    std::time_t sentAgo; // seconds before now the job was sent
    bool cancelable;
    JobState marked; // Sent: still followed
    bool requeue;
};

class JobFollowerEnds : public ::testing::TestWithParam<EndCase> {
protected:
    void SetUp() override
    {
        ResetSettings();
        ASSERT_EQ(mkdir((dir / ".velotyp").c_str(), 0700), 0);
        Setting(Key::Path1).text = dir / "*.prn";
    }

    TempDir dir{"follower"};
};

TEST_P(JobFollowerEnds, EndIsMarkedAndOnlyAFailureThatMayPrintAgainIsRequeued)
{
    const EndCase &c = GetParam();
    HistoryRecord record;
    record.time = std::time(nullptr) - c.sentAgo;
    record.queuedName = dir / "list.prn";
    record.printer = "Office";
    record.claimedName = "1-list.prn";
    record.jobId = 41;
    record.jobState = JobState::Sent;
    ASSERT_TRUE(AppendHistory(dir / ".velotyp", &record));

    ServerPrinter printer;
    printer.progress = c.progress;
    printer.cancelable = c.cancelable;
    double now = 0;
    // A new follower reads the open job back from the history, as after a
    // restart.
    JobFollower follower(printer, [&] { return now; });
    const std::vector<JobFollower::Ended> ended = follower.Follow();

    ASSERT_EQ(printer.asked, std::vector<std::vector<int>>{{41}});
    EXPECT_EQ(ReadHistory(dir / ".velotyp")[0].jobState, c.marked);
    const bool reported = c.marked != JobState::Sent;
    ASSERT_EQ(ended.size(), reported ? 1u : 0u);
    if (reported) {
        EXPECT_EQ(ended[0].requeue, c.requeue);
    }
    EXPECT_EQ(follower.OpenJobs(), c.marked == JobState::Sent ? 1u : 0u);
    EXPECT_EQ(printer.canceled.size(), c.progress == JobProgress::Stopped ? 1u : 0u);

    // The server is asked again only after a while.
    follower.Follow();
    EXPECT_EQ(printer.asked.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, JobFollowerEnds,
    ::testing::Values(
        EndCase{"PendingStaysFollowed", JobProgress::Pending, 10, true, JobState::Sent, false},
        EndCase{"ServerThatCannotBeAskedLeavesItFollowed", JobProgress::Unknown, 10, true,
                JobState::Sent, false},
        EndCase{"CompletedIsPrinted", JobProgress::Completed, 10, true, JobState::Completed, false},
        EndCase{"CanceledByAUserIsNotPrintedAgain", JobProgress::Canceled, 10, true,
                JobState::Canceled, false},
        EndCase{"AbortedPrintsAgain", JobProgress::Aborted, 10, true, JobState::Failed, true},
        EndCase{"StoppedIsCanceledAndPrintsAgain", JobProgress::Stopped, 10, true, JobState::Failed,
                true},
        EndCase{"StoppedThatCannotBeCanceledWaits", JobProgress::Stopped, 10, false, JobState::Sent,
                false},
        EndCase{"LostSoonAfterSendingPrintsAgain", JobProgress::Lost, 60, true, JobState::Failed,
                true},
        EndCase{"LostDaysLaterWasForgottenAfterPrinting", JobProgress::Lost, 3 * 24 * 3600, true,
                JobState::Failed, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
