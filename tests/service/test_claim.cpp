// Claiming files that leave the queue, the watch on claimed files, the purge
// of old claims and the wait after a failed job, on real temporary folders.

#include "restricted.h"
#include "servicefakes.h"

#include "platform/contentsum.h"
#include "service/claim.h"
#include "service/claimwatch.h"
#include "service/historypurge.h"
#include "service/retrybackoff.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <cstring>

#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Sum(const std::string &bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256);
}

std::vector<std::string> Listing(const std::string &folder)
{
    std::vector<std::string> names;
    if (!std::filesystem::exists(folder))
        return names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void Append(int fd, const std::string &bytes)
{
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
}

TEST(ClaimTest, MovesTheFileIntoTheHiddenFolderAndNeverOverwrites)
{
    TempDir dir{"claim"};
    std::set<std::string> claimed;
    for (const char *bytes : {"first\n", "second\n", "third\n"}) {
        WriteOldFile(dir / "LPT1.PRN", bytes);
        ClaimRecord record;
        ASSERT_EQ(ClaimFile(dir / "LPT1.PRN", nullptr, &record), 0);
        EXPECT_FALSE(Exists(dir / "LPT1.PRN"));
        EXPECT_EQ(record.queuedName, dir / "LPT1.PRN");
        EXPECT_EQ(std::filesystem::path(record.claimedPath).parent_path(), dir / ".velotyp");
        EXPECT_EQ(ReadWholeFile(record.claimedPath), bytes);
        EXPECT_EQ(record.size, static_cast<long long>(std::strlen(bytes)));
        EXPECT_EQ(record.checksum, Sum(bytes));
        claimed.insert(record.claimedPath);
    }
    // Three claims in the same second, three names.
    EXPECT_EQ(claimed.size(), 3u);
    EXPECT_EQ(Listing(dir / ".velotyp").size(), 3u);
}

// Summing a large claimed file takes a while: the caller's window gets its
// turns in between, and the sum is the same.
TEST(ClaimTest, LargeFileLetsTheCallerWorkWhileItIsSummed)
{
    TempDir dir{"claim"};
    const std::string bytes(9 << 20, 'x');
    WriteOldFile(dir / "big.prn", bytes);
    int turns = 0;
    ClaimRecord record;
    ASSERT_EQ(ClaimFile(dir / "big.prn", nullptr, &record, [&] { ++turns; }), 0);
    EXPECT_GE(turns, 2);
    EXPECT_EQ(record.checksum, Sum(bytes));
}

TEST(ClaimTest, OnlyTheExpectedFileIsClaimed)
{
    TempDir dir{"claim"};
    WriteOldFile(dir / "a.prn", "old\n");
    FileIdentity printed;
    ASSERT_TRUE(IdentityOf(dir / "a.prn", &printed));
    WriteOldFile(dir / "new.prn", "new\n");
    std::filesystem::rename(dir / "new.prn", dir / "a.prn");

    ClaimRecord record;
    EXPECT_EQ(ClaimFile(dir / "a.prn", &printed, &record), kNotTheSameFile);
    EXPECT_EQ(ReadWholeFile(dir / "a.prn"), "new\n");
    EXPECT_EQ(ClaimFile(dir / "gone.prn", nullptr, &record), kMissing);
}

TEST(ClaimTest, FailsWhereADeleteWouldFail)
{
    TempDir dir{"claim"};
    WriteOldFile(dir / "a.prn", "text\n");
    Undeletable lock(dir / "a.prn", dir.Path());
    if (!lock.Works())
        GTEST_SKIP() << "neither the immutable attribute nor a read-only bind mount is available";
    ClaimRecord record;
    EXPECT_NE(ClaimFile(dir / "a.prn", nullptr, &record), 0);
    lock.Undo();
    EXPECT_EQ(ReadWholeFile(dir / "a.prn"), "text\n");
}

TEST(ClaimTest, NumberedNamesKeepTheExtension)
{
    EXPECT_EQ(NumberedName("/p/LPT1.PRN", 1), "/p/LPT1-1.PRN");
    EXPECT_EQ(NumberedName("/p.d/LIST", 2), "/p.d/LIST-2");
    EXPECT_EQ(NumberedName("a.b.prn", 3), "a.b-3.prn");
}

class ClaimWatchTest : public ::testing::Test {
protected:
    // Claims dir/LPT1.PRN holding bytes, with printed bytes of it printed.
    ClaimRecord ClaimWith(const std::string &bytes, const std::string &printed)
    {
        WriteOldFile(dir / "LPT1.PRN", bytes);
        ClaimRecord record;
        EXPECT_EQ(ClaimFile(dir / "LPT1.PRN", nullptr, &record), 0);
        watch.Add(record, off_t(printed.size()), Sum(printed));
        return record;
    }

    std::vector<std::string> Check()
    {
        return watch.Check([this](const std::string &name) {
            return matchesNumbered || name == dir / "LPT1.PRN";
        });
    }

    TempDir dir{"claim"};
    double now = 1000;
    bool matchesNumbered = true;
    ClaimWatch watch{[this] { return now; }};
};

TEST_F(ClaimWatchTest, WhatAWriterAddsAfterTheClaimIsQueuedBesideTheOldName)
{
    const ClaimRecord record = ClaimWith("one\n", "one\n");
    const int fd = open(record.claimedPath.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    Append(fd, "two\n");
    // Held by its writer: not yet.
    AgeFile(record.claimedPath);
    EXPECT_TRUE(Check().empty());
    close(fd);
    AgeFile(record.claimedPath);

    EXPECT_EQ(Check(), std::vector<std::string>{dir / "LPT1-1.PRN"});
    EXPECT_EQ(ReadWholeFile(dir / "LPT1-1.PRN"), "two\n");
    // Dated as the claimed file, so it need not settle again.
    FileIdentity tail;
    ASSERT_TRUE(IdentityOf(dir / "LPT1-1.PRN", &tail));
    EXPECT_LT(tail.modified.tv_sec, time(nullptr) - 30);

    // More of it later: only what is new again, under the next free name.
    const int again = open(record.claimedPath.c_str(), O_WRONLY | O_APPEND);
    Append(again, "three\n");
    close(again);
    AgeFile(record.claimedPath);
    EXPECT_EQ(Check(), std::vector<std::string>{dir / "LPT1-2.PRN"});
    EXPECT_EQ(ReadWholeFile(dir / "LPT1-2.PRN"), "three\n");
}

TEST_F(ClaimWatchTest, ComparesWithWhatWasPrinted)
{
    struct Case {
        const char *what;
        std::string claimed; // what the claimed file holds once settled
        std::string printed; // what the job printed of it
        const char *queued;  // what is put back, nullptr for nothing
    };
    const Case cases[] = {
        {"unchanged", "abc\n", "abc\n", nullptr},
        {"grew during the job", "abc\ndef\n", "abc\n", "def\n"},
        {"rewritten", "xyz\nmore\n", "abc\n", "xyz\nmore\n"},
        {"shrank", "ab", "abc\n", "ab"},
        {"only blanks after a form feed", "abc\f\r\n\x1a", "abc\f", nullptr},
    };
    for (const Case &c : cases) {
        const ClaimRecord record = ClaimWith(c.claimed, c.printed);
        const std::vector<std::string> queued = Check();
        if (c.queued) {
            ASSERT_EQ(queued.size(), 1u) << c.what;
            EXPECT_EQ(ReadWholeFile(queued[0]), c.queued) << c.what;
            std::filesystem::remove(queued[0]);
        } else {
            EXPECT_TRUE(queued.empty()) << c.what;
        }
    }
}

TEST_F(ClaimWatchTest, NameThePatternsMatchOnlyAsItselfWaitsForTheNameToBeFree)
{
    matchesNumbered = false;
    ClaimWith("abc\ndef\n", "abc\n");
    WriteOldFile(dir / "LPT1.PRN", "the producer's next printout\n");
    EXPECT_TRUE(Check().empty());
    std::filesystem::remove(dir / "LPT1.PRN");
    EXPECT_EQ(Check(), std::vector<std::string>{dir / "LPT1.PRN"});
    EXPECT_EQ(ReadWholeFile(dir / "LPT1.PRN"), "def\n");
}

TEST_F(ClaimWatchTest, QuietFilesAreLetGoAfterAMinute)
{
    const ClaimRecord record = ClaimWith("abc\n", "abc\n");
    EXPECT_TRUE(Check().empty());
    EXPECT_TRUE(watch.Watching(record.claimedPath));
    now += ClaimWatch::kQuietSeconds + 1;
    EXPECT_TRUE(Check().empty());
    EXPECT_FALSE(watch.Watching(record.claimedPath));
    EXPECT_TRUE(Exists(record.claimedPath));
}

// Where the folder watch reports changes, a settled claimed file costs no look
// at all until the watch reports it or its quiet time ends; the last look
// still finds what a writer the watch missed added.
TEST_F(ClaimWatchTest, SettledFileIsLookedAtOnlyWhenReportedOrAtTheEndOfItsQuietTime)
{
    WriteOldFile(dir / "LPT1.PRN", "one\n");
    ClaimRecord record;
    ASSERT_EQ(ClaimFile(dir / "LPT1.PRN", nullptr, &record), 0);
    watch.Add(record, 4, Sum("one\n"), true);
    EXPECT_TRUE(Check().empty()); // the look after the claim

    const auto append = [&](const char *bytes) {
        const int fd = open(record.claimedPath.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        Append(fd, bytes);
        close(fd);
        AgeFile(record.claimedPath);
    };
    append("two\n");
    now += 5;
    EXPECT_TRUE(Check().empty()) << "looked at though nothing reported it";
    watch.Touched(record.claimedPath);
    EXPECT_EQ(Check(), std::vector<std::string>{dir / "LPT1-1.PRN"});

    append("three\n");
    now += ClaimWatch::kQuietSeconds - 1;
    EXPECT_TRUE(Check().empty());
    now += 2;
    EXPECT_EQ(Check(), std::vector<std::string>{dir / "LPT1-2.PRN"});
    EXPECT_EQ(ReadWholeFile(dir / "LPT1-2.PRN"), "three\n");
    now += ClaimWatch::kQuietSeconds + 1;
    EXPECT_TRUE(Check().empty());
    EXPECT_FALSE(watch.Watching(record.claimedPath));
}

TEST(HistoryPurgeTest, KeepsDaysAndMegabytesOldestFirstAFewPerTick)
{
    TempDir dir{"history"};
    const std::string hidden = dir / ".velotyp";
    std::filesystem::create_directory(hidden);
    // Twelve claims of 1 MB each, made in the order of their names.
    const time_t now = time(nullptr);
    for (int i = 1; i <= 12; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "202601%02d-000000-x.prn", i);
        WriteFile(hidden + "/" + name, std::string(1024 * 1024, 'x'));
    }
    WriteFile(hidden + "/history.log", "not a claim");
    // The change time of a claim cannot be set back; the purge is told the
    // time is ahead instead.
    HistoryPurge purge;
    const auto keepNone = [](const std::string &) { return false; };

    EXPECT_TRUE(purge.Tick({dir.Path() + "/"}, 7, 200, keepNone, now).empty());
    // Over the size limit: the oldest go until 5 MB are left, 8 per tick at most.
    EXPECT_EQ(purge.Tick({dir.Path() + "/"}, 7, 5, keepNone, now).size(), 7u);
    EXPECT_EQ(Listing(hidden).size(), 6u);
    // Older than the days kept: all but what is still watched, and never the log.
    const auto keepOne = [&](const std::string &path) {
        return path == hidden + "/20260112-000000-x.prn";
    };
    EXPECT_EQ(purge.Tick({dir.Path() + "/"}, 7, 200, keepOne, now + 8 * 86400).size(), 4u);
    EXPECT_EQ(Listing(hidden), (std::vector<std::string>{"20260112-000000-x.prn", "history.log"}));
    // None kept at all once checked.
    EXPECT_EQ(purge.Tick({dir.Path() + "/"}, 0, 200, keepNone, now).size(), 1u);
    EXPECT_EQ(Listing(hidden), std::vector<std::string>{"history.log"});
}

TEST(RetryBackoffTest, WaitsFifteenSecondsDoublingToFiveMinutes)
{
    double now = 0;
    RetryBackoff backoff([&] { return now; });
    EXPECT_FALSE(backoff.Waiting("a.prn"));
    const double waits[] = {15, 30, 60, 120, 240, 300, 300};
    for (double wait : waits) {
        backoff.Failed("a.prn");
        now += wait - 0.5;
        EXPECT_TRUE(backoff.Waiting("a.prn")) << wait;
        EXPECT_FALSE(backoff.Waiting("b.prn"));
        now += 1;
        EXPECT_FALSE(backoff.Waiting("a.prn")) << wait;
    }
    backoff.Forget("a.prn");
    backoff.Failed("a.prn");
    now += 15.5;
    EXPECT_FALSE(backoff.Waiting("a.prn"));
}

} // namespace
