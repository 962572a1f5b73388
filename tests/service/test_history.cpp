// The history log: records as lines, torn lines, purge marks, dropping old
// records, and copying a claimed file back for printing again.

#include "platform/printresult.h"
#include "service/history.h"
#include "settings/settings.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test has its own folder with a fresh hidden .velotyp folder (mkdir fails if it already
// exists). Route 1 watches the folder, so the history there belongs to a watched folder.
class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettings();
        hidden_ = dir_ / ".velotyp";
        ASSERT_EQ(mkdir(hidden_.c_str(), 0700), 0);
        Setting(Key::Path1).text = dir_.Path() + "/*.prn";
    }

    // Builds a record with fixed fields; only the claimed name, time and result vary, and the id
    // is left for AppendHistory to assign.
    HistoryRecord Record(const std::string &claimed, std::time_t time = 1'700'000'000,
                         HistoryResult result = HistoryResult::Printed)
    {
        HistoryRecord r;
        r.time = time;
        r.result = result;
        r.queuedName = dir_.Path() + "/list.prn";
        r.bytes = 2048;
        r.pages = 3;
        r.printer = "Kancelária";
        r.claimedName = claimed;
        return r;
    }

    // Returns the id that AppendHistory wrote into its copy of the record.
    std::string Append(HistoryRecord r)
    {
        EXPECT_TRUE(AppendHistory(hidden_, &r));
        return r.id;
    }

    TempDir dir_{"history"};
    std::string hidden_;
};

TEST_F(HistoryTest, RecordComesBackWithEveryFieldEvenWithTabsAndLineFeedsInNames)
{
    HistoryRecord r = Record("1700000000-list.prn", 1'700'000'000, HistoryResult::Discarded);
    // The queued name holds a tab, a backslash and a line feed; it must come back byte for byte
    // while the log stays at one line per record.
    r.queuedName = "out/a\tb\\c\nd.prn";
    r.pdfPath = "/home/u/Velotyp/list.pdf";
    const std::string id = Append(r);

    const std::vector<HistoryRecord> read = ReadHistory(hidden_);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].id, id);
    EXPECT_EQ(read[0].id.size(), 8u);
    EXPECT_EQ(read[0].time, 1'700'000'000);
    EXPECT_EQ(read[0].result, HistoryResult::Discarded);
    EXPECT_EQ(read[0].queuedName, r.queuedName);
    EXPECT_EQ(read[0].bytes, 2048);
    EXPECT_EQ(read[0].pages, 3);
    EXPECT_EQ(read[0].printer, "Kancelária");
    EXPECT_EQ(read[0].claimedName, "1700000000-list.prn");
    EXPECT_EQ(read[0].pdfPath, r.pdfPath);
    EXPECT_FALSE(read[0].purged);
    // One line a job, readable as it is.
    const std::string log = ReadWholeFile(HistoryLogPath(hidden_));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    EXPECT_NE(log.find("\tdiscarded\t"), std::string::npos);
}

// A refused file carries its reason in one more field; a log of printed files
// keeps the fields it always had, so an older reader still reads it.
TEST_F(HistoryTest, ARefusalKeepsItsReasonAndOtherRecordsKeepTheirNineFields)
{
    struct Case {
        const char *name;
        HistoryResult result;
        std::string reason;
        long tabs;
    };
    const Case cases[] = {
        {"Printed", HistoryResult::Printed, "", 8},
        {"RefusedWithAReasonThatHasATab", HistoryResult::Refused, "nie je\ttext", 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The id is set by hand because HistoryLine writes the record without going through
        // AppendHistory.
        HistoryRecord r = Record("", 1'700'000'000, c.result);
        r.id = "0123abcd";
        r.reason = c.reason;
        std::string line = HistoryLine(r);
        // 8 tabs means nine fields. The reason adds a tenth, and its own tab must be escaped, so
        // the count is 9, not 10.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), c.tabs) << line;
        HistoryRecord back;
        ASSERT_TRUE(ParseHistoryLine(line, &back)) << line;
        EXPECT_EQ(back.result, c.result);
        EXPECT_EQ(back.reason, c.reason);
        EXPECT_EQ(std::string(HistoryResultWord(back.result)),
                  c.result == HistoryResult::Refused ? "refused" : "printed");
    }
}

TEST_F(HistoryTest, HowAFileWentComesBackAndADrawnJobsLineIsAsBefore)
{
    HistoryRecord raw = Record("1-label.lp2");
    raw.how = "raw";
    HistoryRecord drawn = Record("2-list.prn");
    Append(raw);
    Append(drawn);
    const std::vector<HistoryRecord> read = ReadHistory(hidden_);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].how, "raw");
    EXPECT_EQ(read[0].reason, "");
    EXPECT_EQ(read[1].how, "");
    // Nine fields for a drawn job, as older logs have them.
    const std::string log = ReadWholeFile(HistoryLogPath(hidden_));
    // The second line is the drawn job; with no how it keeps the nine fields of older logs, while
    // the raw line adds how after an empty field.
    const std::string second = log.substr(log.find('\n') + 1);
    EXPECT_EQ(std::count(second.begin(), second.end(), '\t'), 8);
    EXPECT_NE(log.find("\t\traw\n"), std::string::npos);
}

TEST_F(HistoryTest, TheEscpPinsOfAJobComeBackAndOlderLinesHaveNone)
{
    HistoryRecord nine = Record("1-list.prn");
    nine.how = EscpPinsHow(9);
    HistoryRecord older = Record("2-list.prn");
    Append(nine);
    Append(older);
    const std::vector<HistoryRecord> read = ReadHistory(hidden_);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].how, "escp9");
    EXPECT_EQ(PinsOfHow(read[0].how), 9);
    EXPECT_EQ(PinsOfHow(read[1].how), 0);
    EXPECT_EQ(PinsOfHow("raw"), 0);
    EXPECT_EQ(EscpPinsHow(24), "escp24");
    // Zero pins gives an empty how, so such a job is written like a drawn one.
    EXPECT_EQ(EscpPinsHow(0), "");
}

TEST_F(HistoryTest, IdsAreStableAcrossReadsAndDifferBetweenJobs)
{
    const std::string a = Append(Record("1-list.prn"));
    const std::string b = Append(Record("2-list.prn"));
    EXPECT_NE(a, b);
    EXPECT_EQ(ReadHistory(hidden_)[0].id, a);
    // Reading twice yields the same ids, so ids are stored in the log rather than made up when
    // read.
    EXPECT_EQ(ReadHistory(hidden_)[1].id, b);
}

TEST_F(HistoryTest, TornLastLineIsSkippedAndTheNextRecordStartsOnItsOwnLine)
{
    Append(Record("1-list.prn"));
    const std::string whole = ReadWholeFile(HistoryLogPath(hidden_));
    // Power lost in the middle of the second line.
    WriteFile(HistoryLogPath(hidden_), whole + whole.substr(0, whole.size() / 2));
    EXPECT_EQ(ReadHistory(hidden_).size(), 1u);

    // This append must start on a new line after the torn half; otherwise it would merge into the
    // torn line and be lost with it.
    Append(Record("3-list.prn"));
    const std::vector<HistoryRecord> read = ReadHistory(hidden_);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].claimedName, "3-list.prn");
}

TEST_F(HistoryTest, LastLineWithEveryFieldButNoLineFeedIsStillRead)
{
    Append(Record("1-list.prn"));
    std::string whole = ReadWholeFile(HistoryLogPath(hidden_));
    // Drops only the final line feed; a line with every field still counts as a record.
    whole.pop_back();
    WriteFile(HistoryLogPath(hidden_), whole);
    EXPECT_EQ(ReadHistory(hidden_).size(), 1u);
}

TEST_F(HistoryTest, PurgeMarksOnlyTheRecordsOfThatFile)
{
    Append(Record("1-list.prn"));
    Append(Record("2-list.prn"));
    // Marks are matched by the claimed file's full path in the hidden folder.
    MarkHistoryPurged(hidden_ + "/1-list.prn");
    MarkHistoryPurged(hidden_ + "/1-list.prn"); // marked once, not twice
    const std::vector<HistoryRecord> read = ReadHistory(hidden_);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(read[0].purged);
    EXPECT_FALSE(read[1].purged);
    const std::string log = ReadWholeFile(HistoryLogPath(hidden_));
    // Two records plus one mark line: the purge is written as a line of its own, and the repeated
    // call adds none.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3);
}

TEST_F(HistoryTest, DroppingOldRecordsKeepsTheNewOnesWithTheirIdsAndMarks)
{
    Append(Record("1-old.prn", 1000));
    const std::string kept = Append(Record("2-new.prn", 5000));
    Append(Record("3-new.prn", 6000));
    MarkHistoryPurged(hidden_ + "/2-new.prn");

    // Records with a time before 2000 go, here only the one at 1000. The log is rewritten through
    // a .new file, which must be gone afterwards.
    DropHistoryBefore(hidden_, 2000);
    const std::vector<HistoryRecord> read = ReadHistory(hidden_);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].id, kept);
    EXPECT_TRUE(read[0].purged);
    EXPECT_FALSE(read[1].purged);
    EXPECT_FALSE(Exists(HistoryLogPath(hidden_) + ".new"));
    // Appending goes on after the rewrite.
    Append(Record("4-new.prn", 7000));
    EXPECT_EQ(ReadHistory(hidden_).size(), 3u);
}

TEST_F(HistoryTest, JobStateFollowsItsLastMarkAndSurvivesTheRewrite)
{
    Append(Record("0-old.prn", 1000));
    HistoryRecord sent = Record("1-sent.prn", 5000);
    sent.jobId = 17;
    sent.jobState = JobState::Sent;
    const std::string id = Append(sent);
    Append(Record("2-pdf.prn", 6000));
    EXPECT_EQ(ReadHistory(hidden_)[1].jobState, JobState::Sent) << "written with the record";
    EXPECT_EQ(ReadHistory(hidden_)[2].jobState, JobState::None);

    struct Step {
        JobState state;
        const char *caption;
    };
    const Step steps[] = {{JobState::Failed, "zlyhala"},
                          {JobState::Canceled, "zrušená"},
                          {JobState::Completed, "vytlačená"}};
    for (const Step &step : steps) {
        // Each mark moves the same record on; the state read back is always the latest mark.
        ASSERT_TRUE(MarkHistoryJob(hidden_, id, 17, step.state));
        const HistoryRecord r = ReadHistory(hidden_)[1];
        EXPECT_EQ(r.jobId, 17);
        EXPECT_EQ(r.jobState, step.state);
        EXPECT_STREQ(JobStateCaption(r.jobState), step.caption);
    }

    // The rewrite drops the record at 1000 and keeps this record's job id and its last state,
    // Completed.
    DropHistoryBefore(hidden_, 2000);
    const std::vector<HistoryRecord> read = ReadHistory(hidden_);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].id, id);
    EXPECT_EQ(read[0].jobId, 17);
    EXPECT_EQ(read[0].jobState, JobState::Completed);
    EXPECT_EQ(read[1].jobState, JobState::None) << "the PDF printer's record has no job";
}

TEST_F(HistoryTest, AllFoldersAreListedNewestFirstAndOneFolderOnce)
{
    TempDir other("history2");
    const std::string otherHidden = other / ".velotyp";
    ASSERT_EQ(mkdir(otherHidden.c_str(), 0700), 0);
    Setting(Key::Path2).text = other.Path() + "/*.txt";
    // Path3 names dir_ again with a double slash; its records must be read only once, giving 3
    // records rather than 5.
    Setting(Key::Path3).text = dir_.Path() + "//*.lst"; // the first folder spelled otherwise
    Append(Record("1-a.prn", 1000));
    HistoryRecord r = Record("2-b.prn", 3000);
    ASSERT_TRUE(AppendHistory(otherHidden, &r));
    Append(Record("3-c.prn", 2000));

    // Records from both folders come newest first by time: 3000, 2000, 1000.
    const std::vector<HistoryRecord> all = ReadAllHistory();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].claimedName, "2-b.prn");
    EXPECT_EQ(all[1].claimedName, "3-c.prn");
    EXPECT_EQ(all[2].claimedName, "1-a.prn");
    HistoryRecord found;
    ASSERT_TRUE(FindHistoryRecord(r.id, &found));
    // FindHistoryRecord searches every folder by id and reports the hidden folder the record came
    // from.
    EXPECT_EQ(found.folder, otherHidden);
    EXPECT_FALSE(FindHistoryRecord("00000000", &found));
}

TEST_F(HistoryTest, CopyBackTakesAFreeNameAndLeavesTheClaimedFile)
{
    WriteFile(hidden_ + "/1-list.prn", "claimed bytes");
    // A new file already holds the queued name list.prn, so the copy must pick another free name.
    WriteFile(dir_ / "list.prn", "a new printout of the same name");
    Append(Record("1-list.prn"));
    const HistoryRecord r = ReadHistory(hidden_)[0];

    std::string first, second;
    ASSERT_EQ(CopyBackForReprint(r, &first), 0);
    ASSERT_EQ(CopyBackForReprint(r, &second), 0);
    // Each copy takes the next free suffix: list-1.prn, then list-2.prn, because the first copy
    // now occupies list-1.
    EXPECT_EQ(first, dir_ / "list-1.prn");
    EXPECT_EQ(second, dir_ / "list-2.prn");
    EXPECT_EQ(ReadWholeFile(first), "claimed bytes");
    EXPECT_EQ(ReadWholeFile(dir_ / "list.prn"), "a new printout of the same name");
    // A zero return means success, and the claimed file stays so it can be copied again.
    EXPECT_EQ(ReadWholeFile(hidden_ + "/1-list.prn"), "claimed bytes");
}

TEST_F(HistoryTest, CopyBackRefusesWhatLiesOutsideTheHiddenFolderOrIsGone)
{
    WriteFile(dir_ / "secret", "not a claimed file");
    // The link points from the hidden folder to a file outside it, so following it would copy that
    // file out.
    ASSERT_EQ(symlink((dir_ / "secret").c_str(), (hidden_ + "/2-link.prn").c_str()), 0);
    WriteFile(hidden_ + "/3-purged.prn", "purged");
    const struct {
        const char *what;
        std::string claimed;
        bool purged;
    } cases[] = {
        {"a path leading out", "../secret", false},
        {"a hidden name such as the log", ".history", false},
        {"a link out of the folder", "2-link.prn", false},
        {"a file marked purged", "3-purged.prn", true},
        {"a file that is gone", "4-gone.prn", false},
    };
    for (const auto &c : cases) {
        HistoryRecord r = Record(c.claimed);
        r.folder = hidden_;
        r.purged = c.purged;
        std::string copy;
        // Every refusal returns non-zero and leaves the output name empty.
        EXPECT_NE(CopyBackForReprint(r, &copy), 0) << c.what;
        EXPECT_TRUE(copy.empty()) << c.what;
    }
    EXPECT_FALSE(Exists(dir_ / "list.prn"));
}

} // namespace
