// velotyp-print --release and --discard on files a route holds: carried out
// by velotyp-print when no instance serves the folder, handed to the instance
// (a poll service in this test) when one does, and refused with a message
// for a name that is not a held file. Only the PDF printer is used.

#include "printingsupport.h"

#include "platform/names.h"
#include "service/pollservice.h"
#include "servicefakes.h"
#include "settings/settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString Program() { return QStringLiteral(VELOTYP_PRINT_EXE); }

// Two patterns in the in folder are watched and PDFs go to a pdf folder; elsewhere is watched by
// no route.
class HoldCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(dir_.path()).mkdir(u"in"_s));
        ASSERT_TRUE(QDir(dir_.path()).mkdir(u"elsewhere"_s));
        Write(u"test.ini"_s,
              u"[Path]\nPath1=%1/in/*.prn\nPath2=%1/in/*.txt\n"
              u"[System]\nPrinter=PDF\nPdfFolder=%1/pdf\n[Path1]\nHold=1\n"_s.arg(dir_.path())
                  .toUtf8());
        // Three files with the same content: a held one, an unheld one, and one outside every
        // watched folder.
        for (const QString &name : {u"in/held.prn"_s, u"in/plain.txt"_s, u"elsewhere/held.prn"_s})
            Write(name, "Zadrzany subor\n");
    }
    // Settings() is changed by the instance test through LoadSettings, so it is reset after each
    // test.
    void TearDown() override { ResetSettings(); }

    void Write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Flushing before setFileTime keeps buffered data, written later on close, from setting a
        // new modification time.
        file.flush();
        // Old enough to count as finished.
        file.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                         QFileDevice::FileModificationTime);
    }
    QString Path(const QString &name) const { return dir_.filePath(name); }
    // The argument list is kept separate from Run so the instance test can start the program with
    // QProcess itself.
    QStringList Arguments(const QStringList &more) const
    {
        return QStringList{u"--ini"_s, Path(u"test.ini"_s)} + more;
    }
    CommandResult Run(const QStringList &arguments) const
    {
        return RunProgram(Program(), Arguments(arguments));
    }
    QStringList Pdfs() const { return QDir(Path(u"pdf"_s)).entryList({u"*.pdf"_s}); }
    // The pattern ends in held.prn because claimed copies carry a prefix before the original name.
    QStringList Claimed() const
    {
        return QDir(Path(u"in/.velotyp"_s)).entryList({u"*held.prn"_s}, QDir::Files);
    }

    QTemporaryDir dir_;
};

TEST_F(HoldCliTest, WithoutAnInstanceTheDecisionIsCarriedOutHere)
{
    struct Case {
        const char *name;
        QStringList arguments;
        int exitCode;
        QString says;
        int pdfs;
    } cases[] = {
        {"release prints it with its route's settings",
         {u"--release"_s, Path(u"in/held.prn"_s)},
         0,
         u"vytlačený"_s,
         1},
        {"discard claims it unprinted", {u"--discard=held.prn"_s}, 0, u"zmazaný"_s, 0},
    };
    for (const Case &c : cases) {
        // Each case puts the held file back and clears the pdf and .velotyp folders, so the counts
        // below start from zero.
        Write(u"in/held.prn"_s, "Zadrzany subor\n");
        QDir(Path(u"pdf"_s)).removeRecursively();
        QDir(Path(u"in/.velotyp"_s)).removeRecursively();
        const CommandResult result = Run(c.arguments);
        EXPECT_EQ(result.exitCode, 0) << c.name << ": " << result.err.toStdString();
        EXPECT_TRUE(result.out.contains(c.says)) << c.name << ": " << result.out.toStdString();
        // Both decisions move the file out of the watched folder into exactly one claimed copy;
        // only release writes a PDF.
        EXPECT_FALSE(QFile::exists(Path(u"in/held.prn"_s))) << c.name;
        EXPECT_EQ(Claimed().size(), 1) << c.name;
        EXPECT_EQ(Pdfs().size(), c.pdfs) << c.name;
        // The history knows it as the window's queue would have left it.
        const CommandResult history = Run({u"--history"_s});
        // The history lists the file under its original path in the watched folder.
        EXPECT_TRUE(history.out.contains(Path(u"in/held.prn"_s))) << c.name;
    }
}

TEST_F(HoldCliTest, ANameThatIsNoHeldFileIsRefusedAndNothingChanges)
{
    struct Case {
        const char *name;
        QStringList arguments;
        int exitCode;
        QString says;
    } cases[] = {
        {"no such held file", {u"--release"_s, u"gone.prn"_s}, 2, u"taký súbor"_s},
        {"not held", {u"--discard"_s, Path(u"in/plain.txt"_s)}, 3, u"nečaká na rozhodnutie"_s},
        {"a folder nobody watches",
         {u"--release"_s, Path(u"elsewhere/held.prn"_s)},
         3,
         u"nie je v sledovanom priečinku"_s},
        {"out of the folder", {u"--discard"_s, Path(u"in/.."_s)}, 3, u"mimo sledovaného"_s},
        {"with files to print",
         {u"--release"_s, u"held.prn"_s, Path(u"in/plain.txt"_s)},
         3,
         u"len s voľbou --ini"_s},
        {"both decisions",
         {u"--release"_s, u"held.prn"_s, u"--discard"_s, u"held.prn"_s},
         3,
         u"spolu"_s},
    };
    for (const Case &c : cases) {
        const CommandResult result = Run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name << ": " << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(c.says)) << c.name << ": " << result.err.toStdString();
    }
    // After every refusal all three files are still in place and neither a PDF nor a claimed copy
    // was made.
    for (const QString &name : {u"in/held.prn"_s, u"in/plain.txt"_s, u"elsewhere/held.prn"_s})
        EXPECT_TRUE(QFile::exists(Path(name))) << name.toStdString();
    EXPECT_TRUE(Pdfs().isEmpty());
    EXPECT_TRUE(Claimed().isEmpty());
}

// The instance that serves the folder holds its lock: velotyp-print leaves the
// decision to it and prints or claims nothing itself.
TEST_F(HoldCliTest, AnInstanceServingTheFolderIsAskedInstead)
{
    // With plain.txt gone, the held file is the only one left for the first scan, which the grid
    // check below relies on.
    QFile::remove(Path(u"in/plain.txt"_s));
    // The service loads the same ini that velotyp-print is given, so both see the same folder and
    // the same hold route.
    Settings().iniPath = NameBytes(Path(u"test.ini"_s));
    LoadSettings();
    FakeHost host;
    FakeGrid grid;
    FakeTimer timer;
    FakePrinter printer;
    printer.names = {u"PDF"_s};
    FakeMessages boxes;
    PollService service{host, grid, timer, printer};
    // The first scan puts the held file into the grid to wait for a decision.
    service.ScanAndPrint();
    ASSERT_EQ(grid.Names(), std::vector<std::string>{NameBytes(Path(u"in/held.prn"_s))});

    QProcess velotypPrint;
    // The program is started without waiting, so the test can keep scanning while velotyp-print
    // waits for the instance.
    velotypPrint.start(Program(), Arguments({u"--release"_s, u"held.prn"_s}));
    ASSERT_TRUE(velotypPrint.waitForStarted());
    // Up to 1000 waits of 20 ms, about 20 seconds in all, with a scan after each, so the service
    // can take the request; the loop ends as soon as the program exits.
    for (int tick = 0; tick < 1000 && !velotypPrint.waitForFinished(20); ++tick)
        service.ScanAndPrint();
    ASSERT_EQ(velotypPrint.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(velotypPrint.exitCode(), 0) << velotypPrint.readAllStandardError().toStdString();
    EXPECT_TRUE(
        QString::fromLocal8Bit(velotypPrint.readAllStandardOutput()).contains(u"uvoľnený"_s));
    // The instance printed it, at the tick that took the request.
    EXPECT_EQ(printer.Count("EndDoc"), 1);
    // The file has left the grid once released, and the fake printer writes no file, so the pdf
    // folder stays empty.
    EXPECT_EQ(grid.Names(), std::vector<std::string>{});
    EXPECT_TRUE(Pdfs().isEmpty()) << "velotyp-print printed it too";
}

} // namespace
