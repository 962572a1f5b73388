// Jobs a private CUPS server accepted, followed by the poll service until they
// end: a completed job's record says so, a job the queue's backend aborts or
// the server loses in a crash is reported and its kept printout printed again
// once, and a job a user cancels is left canceled.

#include "plainsettings.h"
#include "printingsupport.h"
#include "servicefakes.h"

#include "printing/printerlist.h"
#include "service/historylog.h"
#include "service/pollservice.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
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

TEST_F(JobFollowTest, JobTheServerLostInACrashIsReportedAndPrintedAgainOnce)
{
    // A disabled queue keeps the job waiting on the server, which has not
    // written it to disk yet when it is killed; it starts again without it.
    const QString jobs = TestServer::Folder() + u"/jobs-lost"_s;
    ASSERT_TRUE(TestServer::AddCaptureQueue(u"lost"_s, jobs));
    ASSERT_TRUE(TestServer::Admin(u"cupsdisable"_s, {u"lost"_s}));
    ASSERT_NO_FATAL_FAILURE(UseQueue(u"lost"_s));
    WriteOldFile(dir / "list.prn", "one line\n");
    service.ScanAndPrint();
    ASSERT_EQ(Records().size(), 1u);
    const int lost = Records()[0].jobId;
    ASSERT_GT(lost, 0);

    ASSERT_TRUE(TestServer::Crash());
    const CommandResult known = RunProgram(u"lpstat"_s, {u"-W"_s, u"all"_s, u"-o"_s});
    ASSERT_FALSE(QRegularExpression(u"^lost-%1\\s"_s.arg(lost), QRegularExpression::MultilineOption)
                     .match(known.out)
                     .hasMatch())
        << "the server kept the job:\n"
        << known.out.toStdString();
    // The queue may be among what the server had not saved either; it comes
    // back enabled.
    ASSERT_TRUE(TestServer::AddCaptureQueue(u"lost"_s, jobs));

    ASSERT_TRUE(TickUntil([&] { return Records().size() == 2 && AllEnded(); }));
    for (int tick = 0; tick < 5; ++tick) {
        now += 60;
        service.ScanAndPrint();
    }
    const std::vector<HistoryRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].jobState, JobState::Failed);
    EXPECT_EQ(records[1].jobState, JobState::Completed);
    // Printed once, by the copy.
    const QList<int> printed = JobIds(jobs);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0], records[1].jobId);
    EXPECT_TRUE(PdfText(WaitForJob(jobs, printed[0]).pdf, 1).contains(u"one line"_s));
    ASSERT_EQ(host.problems.size(), 1u);
    EXPECT_TRUE(host.problems[0].contains(u"nevytlačila"_s)) << host.problems[0].toStdString();
    EXPECT_TRUE(host.problems[0].contains(u"Vytlačím ho znova"_s));
    EXPECT_EQ(grid.RowCount(), 1) << "nothing waits in the queue";
    TestServer::Admin(u"lpadmin"_s, {u"-x"_s, u"lost"_s});
}

TEST_F(JobFollowTest, JobThatGotTheIdOfALostJobIsNotTakenForIt)
{
    const QString jobs = TestServer::Folder() + u"/jobs-taken"_s;
    ASSERT_TRUE(TestServer::AddCaptureQueue(u"taken"_s, jobs));
    ASSERT_TRUE(TestServer::Admin(u"cupsdisable"_s, {u"taken"_s}));
    ASSERT_NO_FATAL_FAILURE(UseQueue(u"taken"_s));
    WriteOldFile(dir / "list.prn", "one line\n");
    service.ScanAndPrint();
    ASSERT_EQ(Records().size(), 1u);
    const int lost = Records()[0].jobId;
    // The job is seen waiting on the server, with its mark.
    now += JobFollower::kFollowSeconds;
    service.ScanAndPrint();
    ASSERT_EQ(Records()[0].jobState, JobState::Sent);

    ASSERT_TRUE(TestServer::Crash());
    ASSERT_TRUE(TestServer::AddCaptureQueue(u"taken"_s, jobs));
    // Another program's jobs take the ids the server gives out again after
    // the crash, the lost job's among them.
    WriteOldFile(dir / "other.txt", "another program\n");
    const QRegularExpression requestId(u"taken-(\\d+)"_s);
    int last = 0;
    while (last < lost) {
        const CommandResult sent =
            RunProgram(u"lp"_s, {u"-d"_s, u"taken"_s, u"-t"_s, u"another program"_s,
                                 QString::fromStdString(dir / "other.txt")});
        const auto match = requestId.match(sent.out);
        ASSERT_TRUE(match.hasMatch()) << sent.out.toStdString() << sent.err.toStdString();
        last = match.captured(1).toInt();
    }
    ASSERT_EQ(last, lost) << "the server gave out new ids only";

    ASSERT_TRUE(TickUntil([&] { return Records().size() == 2 && AllEnded(); }));
    const std::vector<HistoryRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].jobState, JobState::Failed);
    EXPECT_EQ(records[1].jobState, JobState::Completed);
    ASSERT_TRUE(WaitForJob(jobs, records[1].jobId).found);
    int ours = 0;
    for (int id : JobIds(jobs))
        ours += WaitForJob(jobs, id).title != u"another program"_s;
    EXPECT_EQ(ours, 1);
    TestServer::Admin(u"lpadmin"_s, {u"-x"_s, u"taken"_s});
}

} // namespace

int main(int argc, char **argv) { return RunOnTestServer(argc, argv); }
