// The record of the job in flight: a run killed (SIGKILL) at each step between
// handing a job to the PDF printer and writing its history record leaves the
// file printed once and recorded once after the next start. Each run is a
// child process of its own, stopped by the step hook.

#include "plainsettings.h"
#include "servicefakes.h"

#include "platform/leftovers.h"
#include "printing/pdfprinter.h"
#include "service/historylog.h"
#include "service/jobjournal.h"
#include "service/pollservice.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <QDir>

#include <filesystem>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A poll service printing into PDF files in pdfFolder.
struct Instance {
    explicit Instance(const std::string &pdfFolder)
        : pdf([pdfFolder] { return QString::fromStdString(pdfFolder); })
    {
    }
    FakeHost host;
    FakeGrid grid;
    FakeTimer timer;
    PdfPrinter pdf;
    double now = 0;
    PollService service{host, grid, timer, pdf, [this] { return now; }};
};

class JobJournalTest : public ::testing::Test {
protected:
    void SetUp() override { UseServiceSettings(dir / "*.prn"); }

    // Runs a service in a child process that is killed at step; true when it
    // died there.
    bool KilledAt(JobStep step) const
    {
        const pid_t child = fork();
        if (child == 0) {
            Instance run(pdfFolder);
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

    // Starts again and runs a few ticks, as the next run would; the program's
    // start removes what dead jobs left in the PDF folder first.
    void Restart() const
    {
        RemoveLeftovers(QDir::tempPath(), QString::fromStdString(pdfFolder));
        Instance run(pdfFolder);
        for (int tick = 0; tick < 3; ++tick)
            run.service.ScanAndPrint();
    }

    std::vector<std::string> Pdfs() const
    {
        std::vector<std::string> names;
        if (std::filesystem::exists(pdfFolder))
            for (const auto &entry : std::filesystem::directory_iterator(pdfFolder))
                names.push_back(entry.path().filename().string());
        return names;
    }

    std::vector<HistoryRecord> Records() const { return ReadHistory(dir / ".velotyp"); }

    TempDir dir{"journal"};
    TempDir out{"journal-pdf"};
    std::string pdfFolder = out / "pdf";
    FakeMessages boxes;
};

struct KillCase {
    const char *name;
    JobStep step;
    bool linked = false; // the PDF was linked under its name before the kill
};

class JobJournalKilled : public JobJournalTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(JobJournalKilled, FileIsPrintedOnceAndRecordedOnceAfterTheRestart)
{
    WriteOldFile(dir / "list.prn", "one line\n");
    ASSERT_TRUE(KilledAt(GetParam().step));
    if (GetParam().linked) {
        // What a kill just after the PDF got its name leaves: the hidden part
        // file and its link under the final name.
        for (const std::string &name : Pdfs())
            std::filesystem::create_hard_link(pdfFolder + "/" + name, pdfFolder + "/list.pdf");
    }
    Restart();

    EXPECT_EQ(Pdfs(), std::vector<std::string>{"list.pdf"});
    EXPECT_FALSE(Exists(dir / "list.prn"));
    const std::vector<HistoryRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].queuedName, dir / "list.prn");
    EXPECT_EQ(records[0].printer, "PDF");
    EXPECT_EQ(records[0].pdfPath, pdfFolder + "/list.pdf");
    EXPECT_EQ(ReadWholeFile(records[0].ClaimedPath()), "one line\n");
    EXPECT_FALSE(Exists(JobJournalPath(dir / ".velotyp")));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, JobJournalKilled,
    ::testing::Values(KillCase{"BeforeTheJobIsHandedOver", JobStep::Intended},
                      KillCase{"JustAfterThePdfGotItsName", JobStep::Intended, true},
                      KillCase{"AfterThePrinterTookTheJobBeforeTheRecordSaysSo",
                               JobStep::HandedOver},
                      KillCase{"AfterThePdfIsCompleteBeforeTheClaim", JobStep::Accepted},
                      KillCase{"JustAfterTheClaimBeforeTheRecord", JobStep::Claimed}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(JobJournalTest, TailWrittenAfterTheKilledJobIsPrintedOnItsOwn)
{
    WriteOldFile(dir / "list.prn", "one line\n");
    ASSERT_TRUE(KilledAt(JobStep::Accepted));
    WriteOldFile(dir / "list.prn", "one line\nand a tail\n");
    Restart();

    std::vector<std::string> pdfs = Pdfs();
    std::sort(pdfs.begin(), pdfs.end());
    // The tail comes back under a name of its own and prints as a file.
    EXPECT_EQ(pdfs, (std::vector<std::string>{"list-1.pdf", "list.pdf"}));
}

TEST_F(JobJournalTest, RecordIsWrittenBeforeTheHandOverAndGoesWithTheRecord)
{
    WriteOldFile(dir / "list.prn", "one line\n");
    Instance run(pdfFolder);
    std::vector<std::string> seen;
    run.service.SetStepHook([&](JobStep step) {
        JobIntent job;
        const bool open = ReadJobIntent(dir / ".velotyp", &job);
        std::string what = open ? (job.accepted ? "accepted " + job.pdfPath : "intended") : "none";
        if (step == JobStep::Intended) {
            // Nothing of the job is out yet but its hidden part file.
            for (const std::string &name : Pdfs())
                if (name[0] != '.')
                    what += " with " + name;
        }
        seen.push_back(what);
    });
    run.service.ScanAndPrint();

    EXPECT_EQ(seen, (std::vector<std::string>{"intended", "intended",
                                              "accepted " + pdfFolder + "/list.pdf",
                                              "accepted " + pdfFolder + "/list.pdf"}));
    EXPECT_FALSE(Exists(JobJournalPath(dir / ".velotyp")));
    EXPECT_EQ(Records().size(), 1u);
}

TEST_F(JobJournalTest, JobThePrinterRefusesLeavesNoRecord)
{
    WriteOldFile(dir / "list.prn", "one line\n");
    FakeHost host;
    FakeGrid grid;
    FakeTimer timer;
    FakePrinter printer;
    printer.failEndDoc = true;
    // "Áno" to trying it again: the file stays queued.
    boxes.answers = {MsgAnswer::Yes};
    double now = 0;
    PollService service{host, grid, timer, printer, [&] { return now; }};
    bool intended = false;
    service.SetStepHook([&](JobStep step) {
        intended =
            intended || (step == JobStep::Intended && Exists(JobJournalPath(dir / ".velotyp")));
    });
    service.ScanAndPrint();

    EXPECT_TRUE(intended);
    EXPECT_TRUE(Exists(dir / "list.prn"));
    EXPECT_FALSE(Exists(JobJournalPath(dir / ".velotyp")));
    EXPECT_TRUE(Records().empty());
}

TEST(JobIntentTextTest, RecordReadsBackWholeAndATornOneIsRefused)
{
    JobIntent job;
    job.queuedName = "/in/a\tb.prn";
    job.opened.device = 2049;
    job.opened.inode = 1234567;
    job.end = 42;
    job.sum = QByteArray::fromHex("00ff10");
    job.pages = 3;
    job.why = HistoryResult::Changed;
    job.printer = "Office";
    job.mark = NewJobMark();
    job.accepted = true;
    job.jobId = 17;
    job.pdfPath = "";
    job.outputFolder = "/out/";
    job.output.device = 2050;
    job.output.inode = 99;
    const std::string text = JobIntentText(job);

    JobIntent back;
    ASSERT_TRUE(ParseJobIntent(text, &back));
    EXPECT_EQ(back.queuedName, job.queuedName);
    EXPECT_EQ(back.opened.device, job.opened.device);
    EXPECT_EQ(back.opened.inode, job.opened.inode);
    EXPECT_EQ(back.end, job.end);
    EXPECT_EQ(back.sum, job.sum);
    EXPECT_EQ(back.pages, job.pages);
    EXPECT_EQ(back.why, job.why);
    EXPECT_EQ(back.printer, job.printer);
    EXPECT_EQ(back.mark, job.mark);
    EXPECT_EQ(job.mark.find_first_not_of("abcdefghijklmnop"), std::string::npos);
    EXPECT_EQ(job.mark.size(), 32u);
    EXPECT_NE(NewJobMark(), job.mark);
    EXPECT_TRUE(back.accepted);
    EXPECT_EQ(back.jobId, 17);
    EXPECT_EQ(back.outputFolder, job.outputFolder);
    EXPECT_EQ(back.output.device, job.output.device);
    EXPECT_EQ(back.output.inode, job.output.inode);

    struct Torn {
        const char *why;
        std::string text;
    };
    const Torn torn[] = {
        {"empty", ""},
        {"cut before its last line", text.substr(0, text.size() - 4)},
        {"cut in a line", text.substr(0, text.size() / 2)},
        {"a field missing", text.substr(0, text.find("pages")) + text.substr(text.find("result"))},
        {"an unknown field", "job\nwhat\t1\n" + text.substr(4)},
    };
    for (const Torn &t : torn)
        EXPECT_FALSE(ParseJobIntent(t.text, &back)) << t.why;

    // A run from before marks wrote none; its record still reads.
    const std::size_t mark = text.find("mark\t");
    const std::string unmarked = text.substr(0, mark) + text.substr(text.find('\n', mark) + 1);
    ASSERT_TRUE(ParseJobIntent(unmarked, &back));
    EXPECT_TRUE(back.mark.empty());
    EXPECT_EQ(back.jobId, 17);
}

} // namespace
