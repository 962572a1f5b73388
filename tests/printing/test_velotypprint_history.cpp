// velotyp-print --history and --reprint on a history log written by hand: the
// listing, printing a claimed file again without deleting it, and refusals.
// Only the PDF printer is used, so no print server is needed.

#include "printingsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The path of the program under test comes from the VELOTYP_PRINT_EXE macro, so every test runs
// the built executable as a separate process.
QString Program() { return QStringLiteral(VELOTYP_PRINT_EXE); }

// Each test gets a fresh temporary folder that test.ini watches, with a .velotyp subfolder holding
// two claimed copies and a history log that refers to them.
class HistoryCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(dir_.path()).mkdir(u".velotyp"_s));
        // The folder path is put into the ini with arg, and the history paths below are built from
        // the same folder, so the log's original paths lie in the watched folder.
        Write(u"test.ini"_s, u"[Path]\nPath1=%1/*.prn\n"_s.arg(dir_.path()).toUtf8());
        // Claimed copies carry a numeric prefix before the original name; the log refers to each
        // by this full name.
        Write(u".velotyp/1765950000-list.prn"_s, "Znova vytlacene\n");
        Write(u".velotyp/1765940000-old.prn"_s, "purged already\n");
        // encodeName gives the folder in the local 8-bit file-name encoding, matching the raw
        // bytes the log is written in.
        const QByteArray folder = QFile::encodeName(dir_.path());
        // Four tab-separated records for two IDs: 0000000a is deleted and later purged, and
        // 0000000b is printed and later gets a job line ending in sent. The listing test expects
        // two lines, so later records change an ID's single entry rather than adding one.
        Write(u".velotyp/.history"_s,
              "0000000a\t2025-12-17 05:00:00 +0000\tdeleted\t" + folder
                  + "/old.prn\t15\t0\tPDF\t1765940000-old.prn\t\n"
                    "0000000b\t2025-12-17 06:00:00 +0000\tprinted\t"
                  + folder + "/list.prn\t16\t1\tPDF\t1765950000-list.prn\t/x/list.pdf\n"
                  + "0000000b\t2025-12-17 06:00:00 +0000\tjob\t17\tsent\n"
                  + "0000000a\t2025-12-17 06:10:00 +0000\tpurged\n");
    }

    void Write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // QFile closes and flushes when it goes out of scope at the end of this helper, so the
        // bytes are on disk before any program run.
        file.write(bytes);
    }
    QString Path(const QString &name) const { return dir_.filePath(name); }

    CommandResult Run(const QStringList &arguments) const
    {
        // The test's own ini is put first with --ini, ahead of whatever arguments the test passes.
        return RunProgram(Program(), QStringList{u"--ini"_s, Path(u"test.ini"_s)} + arguments);
    }

    QTemporaryDir dir_;
};

TEST_F(HistoryCliTest, HistoryListsNewestFirstWithTheIdFirstAndNoFileOncePurged)
{
    const CommandResult result = Run({u"--history"_s});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // SkipEmptyParts drops the empty piece after the final newline, so only records are counted.
    const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << result.out.toStdString();
    const QStringList newest = lines[0].split(u'\t');
    ASSERT_EQ(newest.size(), 10);
    // Fields used here: 0 the ID, 2 the event, 3 the original path, 7 the claimed copy as a full
    // path, 8 the PDF path, 9 the job status.
    EXPECT_EQ(newest[0], u"0000000b"_s);
    EXPECT_EQ(newest[2], u"printed"_s);
    EXPECT_EQ(newest[3], Path(u"list.prn"_s));
    // The bare claimed name from the log comes out as a path inside .velotyp.
    EXPECT_EQ(newest[7], Path(u".velotyp/1765950000-list.prn"_s));
    EXPECT_EQ(newest[8], u"/x/list.pdf"_s);
    EXPECT_EQ(newest[9], u"odoslaná"_s) << "the print server has yet to print its job";
    const QStringList older = lines[1].split(u'\t');
    ASSERT_EQ(older.size(), 10);
    EXPECT_EQ(older[9], QString()) << "no print server had its job";
    EXPECT_EQ(older[0], u"0000000a"_s);
    // The claimed copy of ID a still exists on disk from SetUp, so this blank field comes from the
    // purged record in the log, not from the folder.
    EXPECT_EQ(older[7], QString()) << "a purged file cannot be printed again";
}

TEST_F(HistoryCliTest, ReprintPrintsTheClaimedFileAndKeepsIt)
{
    const QString out = Path(u"again.pdf"_s);
    const CommandResult result = Run({u"--reprint"_s, u"0000000b"_s, u"--pdf"_s, out});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The text can only come from the claimed copy, because list.prn itself was never written.
    EXPECT_TRUE(PdfText(out, 1).contains(u"Znova vytlacene"_s)) << PdfText(out, 1).toStdString();
    EXPECT_TRUE(QFile::exists(Path(u".velotyp/1765950000-list.prn"_s)));
    // list.prn never existed in the watched folder; it is still absent, so the reprint did not put
    // the file back there to be queued.
    EXPECT_FALSE(QFile::exists(Path(u"list.prn"_s))) << "nothing is put into the queue";
}

TEST_F(HistoryCliTest, RefusalsSayWhyAndPrintNothing)
{
    const struct {
        const char *what;
        QStringList arguments;
        int exitCode;
    } cases[] = {
        {"an unknown ID", {u"--reprint"_s, u"0000000c"_s}, 2},
        {"a purged file", {u"--reprint"_s, u"0000000a"_s}, 2},
        {"history with a file", {u"--history"_s, u"x.prn"_s}, 3},
        {"history with a printer", {u"--history"_s, u"--printer"_s, u"PDF"_s}, 3},
        {"reprint with a file", {u"--reprint"_s, u"0000000b"_s, u"x.prn"_s}, 3},
        {"reprint without an ID", {u"--reprint"_s}, 3},
    };
    for (const auto &c : cases) {
        // Every case also asks for o.pdf, so a case that printed anything would leave that file
        // and fail the check below.
        const CommandResult result = Run(c.arguments + QStringList{u"--pdf"_s, Path(u"o.pdf"_s)});
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what << ": " << result.err.toStdString();
        // Each refusal message must carry the program's name prefix.
        EXPECT_TRUE(result.err.contains(u"velotyp-print: "_s)) << c.what;
        EXPECT_FALSE(QFile::exists(Path(u"o.pdf"_s))) << c.what;
    }
}

} // namespace
