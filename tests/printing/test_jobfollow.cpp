// Jobs a private CUPS server accepted, followed by the poll service until they
// end: a completed job's record says so, a job the queue's backend aborts is
// reported and its kept printout printed again once, and a job a user cancels
// is left canceled.

#include "plainsettings.h"
#include "printingsupport.h"
#include "servicefakes.h"

#include "printing/printerlist.h"
#include "service/historylog.h"
#include "service/pollservice.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// A host that keeps what it was told of problems.
class ProblemHost : public FakeHost {
public:
    void ReportProblem(const QString &, const QString &text, const QString &) override
    {
        problems.push_back(text);
    }
    std::vector<QString> problems;
};

class JobFollowTest : public ::testing::Test {
protected:
    void SetUp() override { UseServiceSettings(dir / "*.prn"); }

    void UseQueue(const QString &queue)
    {
        const QStringList queues = printer.Printers();
        const int index = int(queues.indexOf(queue));
        ASSERT_GE(index, 0) << queue.toStdString();
        printer.SetPrinterIndex(index);
    }

    // Ticks, a few seconds of the service's clock apart, until done says so
    // or the server has had half a minute.
    bool TickUntil(const std::function<bool()> &done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            now += JobFollower::kFollowSeconds;
            service.ScanAndPrint();
            if (done())
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    std::vector<HistoryRecord> Records() const { return ReadHistory(dir / ".velotyp"); }
    bool AllEnded() const
    {
        const std::vector<HistoryRecord> records = Records();
        return !records.empty()
               && std::none_of(records.begin(), records.end(),
                               [](const HistoryRecord &r) { return r.jobState == JobState::Sent; });
    }

    TempDir dir{"follow"};
    FakeMessages boxes;
    ProblemHost host;
    FakeGrid grid;
    FakeTimer timer;
    PrinterList printer;
    double now = 0;
    PollService service{host, grid, timer, printer, [this] { return now; }};
};

TEST_F(JobFollowTest, CompletedJobIsSentFirstAndThenPrinted)
{
    ASSERT_NO_FATAL_FAILURE(UseQueue(u"capture"_s));
    WriteOldFile(dir / "list.prn", "one line\n");
    service.ScanAndPrint();
    std::vector<HistoryRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_GT(records[0].jobId, 0);
    EXPECT_EQ(records[0].jobState, JobState::Sent);

    ASSERT_TRUE(TickUntil([&] { return AllEnded(); }));
    records = Records();
    EXPECT_EQ(records[0].jobState, JobState::Completed);
    EXPECT_TRUE(host.problems.empty());
}

TEST_F(JobFollowTest, AbortedJobIsReportedAndItsPrintoutPrintedAgainOnce)
{
    // The backend cannot write into a folder that is not there: it fails
    // every job, and the server's error policy aborts it.
    ASSERT_TRUE(TestServer::Admin(u"lpadmin"_s,
                                  {u"-p"_s, u"broken"_s, u"-E"_s, u"-v"_s,
                                   u"capture:"_s + TestServer::Folder() + u"/no/such/folder"_s,
                                   u"-m"_s, u"raw"_s}));
    ASSERT_NO_FATAL_FAILURE(UseQueue(u"broken"_s));
    WriteOldFile(dir / "list.prn", "one line\n");

    // The first job fails, its copy waits out the pause and fails too; that
    // one is not printed a third time.
    ASSERT_TRUE(TickUntil([&] { return Records().size() == 2 && AllEnded(); }));
    for (int tick = 0; tick < 10; ++tick) {
        now += 60;
        service.ScanAndPrint();
    }
    const std::vector<HistoryRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    for (const HistoryRecord &r : records) {
        EXPECT_EQ(r.jobState, JobState::Failed);
        EXPECT_EQ(ReadWholeFile(r.ClaimedPath()), "one line\n");
    }
    EXPECT_EQ(grid.RowCount(), 1) << "nothing waits in the queue";
    ASSERT_EQ(host.problems.size(), 2u);
    EXPECT_TRUE(host.problems[0].contains(u"nevytlačila"_s)) << host.problems[0].toStdString();
    EXPECT_TRUE(host.problems[0].contains(u"Vytlačím ho znova"_s));
    EXPECT_FALSE(host.problems[1].contains(u"Vytlačím ho znova"_s));
    TestServer::Admin(u"lpadmin"_s, {u"-x"_s, u"broken"_s});
}

TEST_F(JobFollowTest, JobCanceledByAUserIsMarkedAndNotPrintedAgain)
{
    // A disabled queue holds its jobs, so there is time to cancel one.
    ASSERT_TRUE(TestServer::AddCaptureQueue(u"held"_s, TestServer::Folder() + u"/jobs-held"_s));
    ASSERT_TRUE(TestServer::Admin(u"cupsdisable"_s, {u"held"_s}));
    ASSERT_NO_FATAL_FAILURE(UseQueue(u"held"_s));
    WriteOldFile(dir / "list.prn", "one line\n");
    service.ScanAndPrint();
    std::vector<HistoryRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    ASSERT_TRUE(TestServer::Admin(u"cancel"_s, {QString::number(records[0].jobId)}));

    ASSERT_TRUE(TickUntil([&] { return AllEnded(); }));
    for (int tick = 0; tick < 5; ++tick) {
        now += 60;
        service.ScanAndPrint();
    }
    records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].jobState, JobState::Canceled);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_FALSE(Exists(dir / "list.prn"));
    TestServer::Admin(u"lpadmin"_s, {u"-x"_s, u"held"_s});
}

} // namespace

int main(int argc, char **argv) { return RunOnTestServer(argc, argv); }
