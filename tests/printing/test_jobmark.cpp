// A run killed (SIGKILL) around handing a job to a private CUPS server: after
// the next start the server holds the job once, and its history record names
// it. The kill just after the server took the job, before the record got the
// job's id, is the one only the job's mark can tell from a job never sent.
//
// The queue is disabled, so every job stays on the server where it can be
// counted. Each run is a child process of its own; the test process itself
// never talks to the server through libcups, so no child shares its
// connection.

#include "plainsettings.h"
#include "printingsupport.h"
#include "servicefakes.h"

#include "printing/printerlist.h"
#include "service/historylog.h"
#include "service/jobjournal.h"
#include "service/pollservice.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kQueue = u"marked"_s;

// A poll service printing to the test queue.
struct Instance {
    Instance() { printer.SelectQueue(kQueue); }
    FakeHost host;
    FakeGrid grid;
    FakeTimer timer;
    FakeMessages boxes;
    PrinterList printer;
    double now = 0;
    PollService service{host, grid, timer, printer, [this] { return now; }};
};

class JobMarkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseServiceSettings(dir / "*.prn");
        ASSERT_TRUE(TestServer::AddCaptureQueue(kQueue, TestServer::Folder() + u"/jobs-marked"_s));
        ASSERT_TRUE(TestServer::Admin(u"cupsdisable"_s, {kQueue}));
        // Jobs of an earlier case are canceled, and no longer counted.
        TestServer::Admin(u"cancel"_s, {u"-a"_s, kQueue});
    }
    static void TearDownTestSuite() { TestServer::Admin(u"lpadmin"_s, {u"-x"_s, kQueue}); }

    // Runs a service in a child process that is killed at step; true when it
    // died there.
    static bool KilledAt(JobStep step)
    {
        const pid_t child = fork();
        if (child == 0) {
            Instance run;
            run.service.SetStepHook([step](JobStep now) {
                if (now == step)
                    raise(SIGKILL);
            });
            run.service.ScanAndPrint();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // Starts again, in a child process too, and runs a few ticks as the next
    // run would; true when it ended normally.
    static bool Restart()
    {
        const pid_t child = fork();
        if (child == 0) {
            Instance run;
            for (int tick = 0; tick < 3; ++tick)
                run.service.ScanAndPrint();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // The ids of the jobs waiting in the queue, as lpstat lists them.
    static std::vector<int> QueuedJobs()
    {
        const CommandResult listed = RunProgram(u"lpstat"_s, {u"-o"_s, kQueue});
        std::vector<int> ids;
        static const QRegularExpression job(u"^"_s + kQueue + u"-(\\d+)\\s"_s,
                                            QRegularExpression::MultilineOption);
        for (auto it = job.globalMatch(listed.out); it.hasNext();)
            ids.push_back(it.next().captured(1).toInt());
        return ids;
    }

    TempDir dir{"mark"};
};

struct KillCase {
    const char *name;
    JobStep step;
};

class JobMarkKilled : public JobMarkTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(JobMarkKilled, ServerHoldsTheJobOnceAndItsRecordNamesItAfterTheRestart)
{
    WriteOldFile(dir / "list.prn", "one line\n");
    ASSERT_TRUE(KilledAt(GetParam().step));
    ASSERT_TRUE(Restart());

    const std::vector<int> jobs = QueuedJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_FALSE(Exists(dir / "list.prn"));
    EXPECT_FALSE(Exists(JobJournalPath(dir / ".velotyp")));
    const std::vector<HistoryRecord> records = ReadHistory(dir / ".velotyp");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].jobId, jobs[0]);
    EXPECT_EQ(records[0].jobState, JobState::Sent);
    EXPECT_EQ(records[0].printer, kQueue.toStdString());
    EXPECT_EQ(ReadWholeFile(records[0].ClaimedPath()), "one line\n");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, JobMarkKilled,
    ::testing::Values(KillCase{"BeforeTheJobIsHandedOver", JobStep::Intended},
                      KillCase{"JustAfterTheServerTookTheJob", JobStep::HandedOver},
                      KillCase{"AfterTheRecordGotTheJobId", JobStep::Accepted}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

int main(int argc, char **argv) { return RunOnTestServer(argc, argv); }
