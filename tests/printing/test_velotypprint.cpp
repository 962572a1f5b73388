// velotyp-print end to end: print files in every code page on a private CUPS
// server's capture queue and read the jobs back; its exit statuses; and that it
// never deletes a file.

#include "printingsupport.h"
#include "skipexit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QPointF>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Slovak letters with diacritics, lowercase and uppercase; each CodePage's slovak bytes stand for
// this text, and the tests look for it in the printed PDF to check that every byte was mapped
// back.
const QString kSlovak = u"ľščťžýáíéúäňô ĽŠČŤŽ"_s;

// VELOTYP_PRINT_EXE is set at build time to the path of the program under test.
QString Program() { return QStringLiteral(VELOTYP_PRINT_EXE); }

struct CodePage {
    const char *name;
    // Written into the INI as Codepage; the Windows1250 case writes 0.
    int number;        // the INI's Codepage
    QByteArray slovak; // kSlovak in that code page
};

const CodePage kCodePages[] = {
    {"Kamenicky", 895, "\x8c\xa8\x87\x9f\x91\x98\xa0\xa1\x82\xa3\x84\xa4\x93 \x9c\x9b\x80\x86\x92"},
    {"Latin2", 852, "\x96\xe7\x9f\x9c\xa7\xec\xa0\xa1\x82\xa3\x84\xe5\x93 \x95\xe6\xac\x9b\xa6"},
    {"Windows1250", 0, "\xbe\x9a\xe8\x9d\x9e\xfd\xe1\xed\xe9\xfa\xe4\xf2\xf4 \xbc\x8a\xc8\x8d\x8e"},
};

// Each test gets a fresh temporary folder. SetUp makes the capture queue accept jobs again, notes
// the jobs already stored so NewJobs counts only this test's own, and writes a default INI file.
class VelotypPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestServer::Admin(u"cupsaccept"_s, {u"capture"_s}));
        jobsBefore_ = JobIds(TestServer::JobFolder());
        WriteIni(u"[System]\nStretch=0\nCodepage=852\n"_s);
    }

    QString Path(const QString &name) const { return dir_.filePath(name); }
    // Overwrites the file in the test's folder with exactly these bytes; it is opened without text
    // mode, so line endings are kept as given.
    void WriteFile(const QString &name, const QByteArray &contents) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    void WriteIni(const QString &contents) const { WriteFile(u"test.ini"_s, contents.toUtf8()); }

    // velotyp-print with the test's INI file and the arguments given.
    CommandResult Print(const QStringList &arguments) const
    {
        // --ini always comes first, so the program never falls back to an INI file of its own; the
        // test of that fallback calls RunProgram directly.
        return RunProgram(Program(), QStringList{u"--ini"_s, Path(u"test.ini"_s)} + arguments);
    }

    // The jobs the capture queue stored since the test began, once there are
    // at least `expected` (CUPS finishes a job a little after accepting it).
    QList<int> NewJobs(int expected = 0) const
    {
        // Polls up to 500 times with 20 ms between tries, about ten seconds in all. If fewer than
        // expected jobs arrive it still returns what it has, so the caller's size check reports
        // the real count.
        QList<int> ids;
        for (int wait = 0; wait < 500; ++wait) {
            ids = JobIds(TestServer::JobFolder());
            for (int id : jobsBefore_)
                ids.removeAll(id);
            // With expected 0 this breaks on the first pass, which is why callers checking that
            // nothing was sent sleep 200 ms first, giving a stray job time to show up.
            if (ids.size() >= expected)
                break;
            QThread::msleep(20);
        }
        return ids;
    }

    QTemporaryDir dir_;
    QList<int> jobsBefore_;
};

// Runs once for each entry of kCodePages.
class CodePageTest : public VelotypPrintTest, public ::testing::WithParamInterface<CodePage> {};

TEST_P(CodePageTest, PrintsEverySheetWithItsText)
{
    const CodePage &cp = GetParam();
    // Stretch 0 and 1 are the two modes the trace names; both must produce the same text on the
    // same two pages.
    for (const char *stretch : {"0", "1"}) {
        SCOPED_TRACE(stretch[0] == '0' ? "font mode" : "graphic mode");
        WriteIni(u"[System]\nStretch=%1\nCodepage=%2\n"_s.arg(QLatin1StringView(stretch))
                     .arg(cp.number));
        // Two sheets separated by a form feed, each holding the Slovak bytes, so the job must have
        // exactly two pages.
        const QByteArray contents =
            "Prva strana: " + cp.slovak + "\nriadok 2\n\fDruha strana: " + cp.slovak + "\n";
        WriteFile(u"LIST1.PRN"_s, contents);

        // Refreshed on each pass, so the second mode's NewJobs(1) does not count the first mode's
        // job.
        jobsBefore_ = JobIds(TestServer::JobFolder());
        const CommandResult result = Print({Path(u"LIST1.PRN"_s)});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        // Standard error may hold other programs' messages, but none of the program's own.
        EXPECT_TRUE(result.err.isEmpty() || !result.err.contains(u"velotyp-print"_s))
            << result.err.toStdString();

        const QList<int> jobs = NewJobs(1);
        ASSERT_EQ(jobs.size(), 1);
        const CapturedJob job = WaitForJob(TestServer::JobFolder(), jobs.first());
        ASSERT_TRUE(job.found);
        // The job's title is the print file's full path.
        EXPECT_EQ(job.title, Path(u"LIST1.PRN"_s));
        EXPECT_EQ(PdfPages(job.pdf), 2);
        const QString first = PdfText(job.pdf, 1);
        EXPECT_TRUE(first.contains(u"Prva strana: "_s + kSlovak)) << first.toStdString();
        EXPECT_TRUE(first.contains(u"riadok 2"_s)) << first.toStdString();
        EXPECT_TRUE(PdfText(job.pdf, 2).contains(u"Druha strana: "_s + kSlovak))
            << PdfText(job.pdf, 2).toStdString();

        // The file is read back and compared byte for byte: printing must neither delete nor
        // rewrite it.
        QFile printed(Path(u"LIST1.PRN"_s));
        ASSERT_TRUE(printed.open(QIODevice::ReadOnly)) << "the printed file was deleted";
        EXPECT_EQ(printed.readAll(), contents);
    }
}

// Test names end in the code page's name, for example
// CodePages/CodePageTest.PrintsEverySheetWithItsText/Latin2.
INSTANTIATE_TEST_SUITE_P(CodePages, CodePageTest, ::testing::ValuesIn(kCodePages),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(VelotypPrintTest, PdfWritesExactlyThatFileAndChoosesNoQueue)
{
    // Three sheets, and an out.pdf already present that the job must replace.
    WriteFile(u"LIST1.PRN"_s, "jedna\n\fdva\n\ftri\n");
    WriteFile(u"out.pdf"_s, "previous");
    const CommandResult result = Print({u"--pdf"_s, Path(u"out.pdf"_s), Path(u"LIST1.PRN"_s)});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(PdfPages(Path(u"out.pdf"_s)), 3);
    EXPECT_TRUE(PdfText(Path(u"out.pdf"_s), 3).contains(u"tri"_s));
    // Only the three files may be left in the folder: no temporary or side files, and no PDF
    // folder of the program's own.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{u"LIST1.PRN"_s, u"out.pdf"_s, u"test.ini"_s}));
    QThread::msleep(200);
    EXPECT_TRUE(NewJobs().isEmpty());
}

struct LoadCase {
    const char *name;
    const char *printer; // "" for --pdf
    bool loadsCups;      // libcups is opened for this job
};

const LoadCase kLoadCases[] = {
    {"PdfFile", "", false},
    {"Queue", "capture", true},
};

class LoadedLibraries : public VelotypPrintTest, public ::testing::WithParamInterface<LoadCase> {};

// A job to a PDF file loads neither libcups (with Kerberos, TLS and Avahi)
// nor the GUI or printer dialog's libraries nor HarfBuzz's subsetter; a queue's
// job loads libcups when it asks the server, and still no GUI library. Each of
// them costs start time.
TEST_P(LoadedLibraries, OnlyWhatTheJobNeeds)
{
    const LoadCase &c = GetParam();
    WriteFile(u"LIST1.PRN"_s, "jedna\n");
    // An empty printer name picks --pdf with a file in the test's folder; otherwise the job goes
    // to the named queue.
    QStringList arguments = *c.printer ? QStringList{u"--printer"_s, QString::fromUtf8(c.printer)}
                                       : QStringList{u"--pdf"_s, Path(u"out.pdf"_s)};
    arguments << Path(u"LIST1.PRN"_s);
    // The dynamic loader names every library it opens, into files of its own.
    const QString trace = Path(u"loader"_s);
    // LD_DEBUG=files makes the dynamic loader log each library it opens; LD_DEBUG_OUTPUT writes
    // that log into files whose names start with the given path, hence the loader.* pattern below.
    // The child started by Print inherits both, and they are removed at once so later runs are not
    // traced.
    qputenv("LD_DEBUG", "files");
    qputenv("LD_DEBUG_OUTPUT", QFile::encodeName(trace));
    const CommandResult result = Print(arguments);
    qunsetenv("LD_DEBUG");
    qunsetenv("LD_DEBUG_OUTPUT");
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();

    QByteArray opened;
    for (const QString &name : QDir(dir_.path()).entryList({u"loader.*"_s}, QDir::Files)) {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        opened += file.readAll();
    }
    // Without this check an empty or missing trace would let every EXPECT_FALSE below pass with
    // nothing tested.
    ASSERT_TRUE(opened.contains("libQt6Core.so")) << "the loader's trace was not written";
    // "file=libcups.so" is matched instead of the bare name, so the check counts the loader
    // opening libcups and not just any mention of it.
    EXPECT_EQ(opened.contains("file=libcups.so"), c.loadsCups);
    EXPECT_FALSE(opened.contains("libQt6Gui.so"));
    // The default face is TrueType, which the writer cuts down itself.
    EXPECT_FALSE(opened.contains("libharfbuzz-subset.so"));
    EXPECT_FALSE(opened.contains("libQt6PrintSupport.so"));
    EXPECT_FALSE(opened.contains("libQt6Widgets.so"));
}

INSTANTIATE_TEST_SUITE_P(Jobs, LoadedLibraries, ::testing::ValuesIn(kLoadCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Where libcups cannot be used, a queue's job fails with the reason and a
// PDF file is still written: it never needed libcups.
TEST_F(VelotypPrintTest, WithoutAUsableLibcupsAQueueFailsAndAPdfIsWritten)
{
    WriteFile(u"LIST1.PRN"_s, "jedna\n");
    // The old value is saved, and VELOTYP_FAKE_CUPS_DIR is put first in the search path, so both
    // runs load the libcups found there. isNull() tells an unset variable from an empty one, so an
    // unset variable is left unset again afterwards.
    const QByteArray path = qgetenv("LD_LIBRARY_PATH");
    qputenv("LD_LIBRARY_PATH", QByteArrayLiteral(VELOTYP_FAKE_CUPS_DIR));
    const CommandResult queue = Print({u"--printer"_s, u"capture"_s, Path(u"LIST1.PRN"_s)});
    const CommandResult pdf = Print({u"--pdf"_s, Path(u"out.pdf"_s), Path(u"LIST1.PRN"_s)});
    if (path.isNull())
        qunsetenv("LD_LIBRARY_PATH");
    else
        qputenv("LD_LIBRARY_PATH", path);

    // The queue's job fails with status 3, and its message names the function that this libcups
    // lacks.
    EXPECT_EQ(queue.exitCode, 3) << queue.err.toStdString();
    EXPECT_TRUE(
        queue.err.contains(u"libcups sa nedá použiť: v libcups.so.2 chýba funkcia cupsAddOption"_s))
        << queue.err.toStdString();
    EXPECT_EQ(pdf.exitCode, 0) << pdf.err.toStdString();
    EXPECT_EQ(PdfPages(Path(u"out.pdf"_s)), 1);
    QThread::msleep(200);
    EXPECT_TRUE(NewJobs().isEmpty());
}

// Without --ini the program reads the INI file beside itself (a copy that is
// not installed), and its PDF folder is where that file says.
TEST_F(VelotypPrintTest, WithoutIniItReadsTheIniBesideItself)
{
    // The program is copied into bin/ with a velotyp.ini beside it, so the INI can only be found
    // by where the program lies, not by the working folder.
    const QString bin = Path(u"bin"_s);
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QFile::copy(Program(), bin + u"/velotyp-print"_s));
    QFile ini(bin + u"/velotyp.ini"_s);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[System]\nStretch=0\nCodepage=852\nPdfFolder=vystup\n");
    ini.close();
    WriteFile(u"LIST1.PRN"_s, "jedna\n");
    const CommandResult result =
        RunProgram(bin + u"/velotyp-print"_s, {u"--printer"_s, u"PDF"_s, Path(u"LIST1.PRN"_s)});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The relative PdfFolder=vystup is taken beside the INI, and the PDF is named after the print
    // file: LIST1.PRN gives LIST1.pdf. On failure the message lists what bin/ holds.
    EXPECT_TRUE(QFile::exists(bin + u"/vystup/LIST1.pdf"_s))
        << QDir(bin).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ').toStdString();
}

// As from cron, a service or su: no runtime folder, and yet not a word of Qt's.
TEST_F(VelotypPrintTest, SaysNothingWithoutARuntimeFolder)
{
    WriteFile(u"LIST1.PRN"_s, "jedna\n");
    // The variable is saved and unset for this run only, and restored only if it was set before.
    // The run must succeed with nothing at all on standard output or standard error.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const CommandResult result = Print({u"--pdf"_s, Path(u"out.pdf"_s), Path(u"LIST1.PRN"_s)});
    if (!runtime.isNull())
        qputenv("XDG_RUNTIME_DIR", runtime);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err.toStdString(), "");
    EXPECT_EQ(result.out.toStdString(), "");
}

TEST_F(VelotypPrintTest, APclFileSendsItsCopiesAndSidesAsJobOptions)
{
    // The test expects the copies and sides this PCL stream sets to reach CUPS as job options, not
    // to be printed, and its text Faktura to be printed.
    WriteFile(u"LASER.PRN"_s, "\x1b"
                              "E\x1b&l3X\x1b&l1SFaktura\x0c\x1b"
                              "E");
    WriteIni(u"[System]\nEscp=2\n"_s);
    jobsBefore_ = JobIds(TestServer::JobFolder());
    const CommandResult result = Print({Path(u"LASER.PRN"_s)});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QList<int> jobs = NewJobs(1);
    ASSERT_EQ(jobs.size(), 1);
    const CapturedJob job = WaitForJob(TestServer::JobFolder(), jobs.first());
    ASSERT_TRUE(job.found);
    // copies=3 must come first in the job's option list, and the long-edge two-sided setting must
    // be among the options.
    EXPECT_TRUE(job.options.startsWith(u"copies=3 "_s)) << job.options.toStdString();
    EXPECT_TRUE(job.options.contains(u"sides=two-sided-long-edge"_s)) << job.options.toStdString();
    EXPECT_TRUE(PdfText(job.pdf, 1).contains(u"Faktura"_s));
}

TEST_F(VelotypPrintTest, PrintsOnTheIniPrinterOrTheOneNamed)
{
    // The second queue gets a folder of its own, so its jobs are counted apart from those of
    // capture.
    const QString second = TestServer::Folder() + u"/jobs-cli-second"_s;
    ASSERT_TRUE(TestServer::AddCaptureQueue(u"second"_s, second));
    WriteFile(u"a.prn"_s, "a\n");

    WriteIni(u"[System]\nStretch=0\nPrinter=second\n"_s);
    ASSERT_EQ(Print({Path(u"a.prn"_s)}).exitCode, 0);
    EXPECT_EQ(WaitForJobIds(second, 1).size(), 1);

    // A name the list does not hold means the default printer, as for the
    // main program.
    WriteIni(u"[System]\nStretch=0\nPrinter=gone\n"_s);
    // Printer=gone names no queue, so the job goes to the default, capture, and is counted by
    // NewJobs.
    ASSERT_EQ(Print({Path(u"a.prn"_s)}).exitCode, 0);
    EXPECT_EQ(NewJobs(1).size(), 1);

    // --printer wins over the INI's Printer=gone, and SECOND in capitals still finds "second". Two
    // jobs in its folder means both this job and the first one went there.
    ASSERT_EQ(Print({u"--printer"_s, u"SECOND"_s, Path(u"a.prn"_s)}).exitCode, 0);
    EXPECT_EQ(WaitForJobIds(second, 2).size(), 2);
    // A single new job on capture means the named printer's job did not go to the default as well.
    EXPECT_EQ(NewJobs().size(), 1);
    // The queue is removed so later tests do not see it in the printer list.
    ASSERT_TRUE(TestServer::Admin(u"lpadmin"_s, {u"-x"_s, u"second"_s}));
}

// Where the first word of a PDF's first page begins, in points from the top
// left of the paper (pdftotext -bbox); (-1, -1) when there is none.
QPointF FirstWordAt(const QString &pdf)
{
    // pdftotext -bbox writes each word with its box in points; -f 1 -l 1 keeps only the first page
    // and "-" sends the result to standard output.
    const CommandResult result =
        RunProgram(u"pdftotext"_s, {u"-bbox"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pdf, u"-"_s});
    // Only the first word element's xMin and yMin are taken: the top left corner of the first
    // word.
    static const QRegularExpression word(uR"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)")re"_s);
    const QRegularExpressionMatch match = word.match(result.out);
    if (!match.hasMatch())
        return QPointF(-1, -1);
    return QPointF(match.captured(1).toDouble(), match.captured(2).toDouble());
}

struct CornerCase {
    const char *name;
    const char *printer; // "" for --pdf
    // With a PPD the queue gets that driver; with nullptr and a name it is made by
    // AddCaptureQueue; with no name the job goes to a PDF file.
    const char *driver;  // a PPD for a queue of the test's own; nullptr: raw
    QPointF printable;   // top left of the printable area, in points
};

class PrintableCorner : public VelotypPrintTest,
                        public ::testing::WithParamInterface<CornerCase> {};

// Margins of 0 put the text at the corner of the printable area, where the
// printer's canvas starts, and the INI's margins count from there.
TEST_P(PrintableCorner, TextStartsTherePlusTheMargins)
{
    const CornerCase &c = GetParam();
    const QString printer = QString::fromLatin1(c.printer);
    // Each printer gets its own job folder, so the jobs of one case are not mixed with those of
    // another.
    const QString jobs = TestServer::Folder() + u"/jobs-corner-"_s + printer;
    // lpadmin makes the queue with -E to enable it, -v capture: with the folder as its device, and
    // -P with the PPD.
    if (c.driver) {
        QDir().mkpath(jobs);
        QFile::setPermissions(jobs, QFileDevice::Permissions(0x7777));
        ASSERT_TRUE(TestServer::Admin(u"lpadmin"_s,
                                      {u"-p"_s, printer, u"-E"_s, u"-v"_s, u"capture:"_s + jobs,
                                       u"-P"_s, QString::fromLatin1(c.driver)}));
    } else if (!printer.isEmpty()) {
        ASSERT_TRUE(TestServer::AddCaptureQueue(printer, jobs));
    }
    WriteFile(u"CORNER.PRN"_s, "Corner\n");
    for (const char *mode : {"0", "1"}) {
        SCOPED_TRACE(mode[0] == '0' ? "font mode" : "graphic mode");
        // Margins of 0 and of 10 and 20, written as OffsetX and OffsetY and converted below at the
        // rate of millimetres to points.
        for (const QPoint margins : {QPoint(0, 0), QPoint(10, 20)}) {
            SCOPED_TRACE(
                u"OffsetX=%1 OffsetY=%2"_s.arg(margins.x()).arg(margins.y()).toStdString());
            WriteIni(u"[System]\nStretch=%1\nCodepage=852\nOffsetX=%2\nOffsetY=%3\n"_s
                         .arg(QLatin1StringView(mode))
                         .arg(margins.x())
                         .arg(margins.y()));
            QString pdf = Path(u"corner.pdf"_s);
            if (printer.isEmpty()) {
                const CommandResult result = Print({u"--pdf"_s, pdf, Path(u"CORNER.PRN"_s)});
                ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
            } else {
                // The folder's job count before this run, so the wait below is for exactly one
                // more.
                const qsizetype before = JobIds(jobs).size();
                const CommandResult result =
                    Print({u"--printer"_s, printer, Path(u"CORNER.PRN"_s)});
                ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
                const QList<int> ids = WaitForJobIds(jobs, int(before) + 1);
                ASSERT_EQ(ids.size(), before + 1);
                const CapturedJob job = WaitForJob(jobs, ids.last());
                ASSERT_TRUE(job.found);
                pdf = job.pdf;
            }
            // 72 points to the inch over 25.4 mm to the inch gives about 2.835 points per
            // millimetre. For the PDF printer with OffsetX=10 and OffsetY=20 the first word is
            // expected at 12 + 28.35 = 40.35 across and 12 + 56.69 = 68.69 down.
            constexpr double kPointsPerMillimetre = 72 / 25.4;
            const QPointF expected = c.printable + QPointF(margins) * kPointsPerMillimetre;
            const QPointF at = FirstWordAt(pdf);
            // Margins are whole device pixels, and the word's box begins at
            // the face's ascent: both within a fifth of a millimetre.
            EXPECT_NEAR(at.x(), expected.x(), 0.5);
            EXPECT_NEAR(at.y(), expected.y(), 0.5);
        }
    }
    // The case's queue is removed, so every case starts on a printer list without it.
    if (!printer.isEmpty()) {
        ASSERT_TRUE(TestServer::Admin(u"lpadmin"_s, {u"-x"_s, printer}));
    }
}

// A sixth of an inch is 12 points. The generic PDF driver's Letter prints
// from 1/4 inch across and 1/2 inch down.
const CornerCase kCorners[] = {
    {"PdfPrinter", "", nullptr, QPointF(12, 12)},
    {"QueueWithoutMargins", "raw-corner", nullptr, QPointF(12, 12)},
    {"QueueWithDriverMargins", "driver-corner",
     "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd", QPointF(18, 36)},
};

INSTANTIATE_TEST_SUITE_P(Printers, PrintableCorner, ::testing::ValuesIn(kCorners),
                         [](const auto &info) { return std::string(info.param.name); });

struct Failure {
    const char *name;
    // The loop below also replaces "%2" with the last part of the folder's path, so
    // "%1/../%2/good.prn" spells the same file another way.
    QStringList arguments; // "%1" stands for the test's folder
    int exitCode;
    QString message; // part of what standard error says
};

class FailureTest : public VelotypPrintTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(FailureTest, ExitsWithItsStatusSaysWhyAndDeletesNothing)
{
    WriteFile(u"good.prn"_s, "good\n");
    WriteFile(u"other.prn"_s, "other\n");
    QStringList arguments;
    for (const QString &argument : GetParam().arguments)
        arguments << QString(argument)
                         .replace(u"%1"_s, dir_.path())
                         .replace(u"%2"_s, QFileInfo(dir_.path()).fileName());
    const CommandResult result = Print(arguments);
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(GetParam().message)) << result.err.toStdString();
    // Whatever fails, both input files must still exist, and good.prn must keep its exact
    // contents.
    EXPECT_TRUE(QFile::exists(Path(u"good.prn"_s)));
    EXPECT_TRUE(QFile::exists(Path(u"other.prn"_s)));
    QFile good(Path(u"good.prn"_s));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    EXPECT_EQ(good.readAll(), "good\n");
}

// In this table status 2 comes only from missing print files, even when a later file still prints;
// a missing INI gives 3, as do the bad arguments and unusable files; 1 comes only from a print
// that failed while being written.
const Failure kFailures[] = {
    {"Missing", {u"%1/missing.prn"_s}, 2, u"missing.prn: súbor neexistuje"_s},
    {"MissingFirstThenPrinted", {u"%1/missing.prn"_s, u"%1/good.prn"_s}, 2, u"súbor neexistuje"_s},
    {"Folder", {u"%1"_s}, 3, u": je to priečinok, nie súbor"_s},
    {"Device", {u"/dev/zero"_s}, 3, u"/dev/zero: nie je obyčajný súbor"_s},
    {"IniIsADevice",
     {u"--ini"_s, u"/dev/zero"_s, u"%1/good.prn"_s},
     3,
     u"súbor nastavení /dev/zero: nie je obyčajný súbor"_s},
    {"IniIsAFolder", {u"--ini"_s, u"%1"_s, u"%1/good.prn"_s}, 3, u"je to priečinok, nie súbor"_s},
    {"IniMissing",
     {u"--ini"_s, u"%1/none.ini"_s, u"%1/good.prn"_s},
     3,
     u"none.ini: súbor neexistuje"_s},
    {"PdfOverItsInput",
     {u"--pdf"_s, u"%1/good.prn"_s, u"%1/good.prn"_s},
     3,
     u"good.prn: výstup PDF by prepísal tlačový súbor"_s},
    {"PdfOverItsInputSpelledOtherwise",
     {u"--pdf"_s, u"%1/./good.prn"_s, u"%1/../%2/good.prn"_s},
     3,
     u"výstup PDF by prepísal tlačový súbor"_s},
    {"UnknownPrinter",
     {u"--printer"_s, u"nowhere"_s, u"%1/good.prn"_s},
     3,
     u"nowhere neexistuje"_s},
    {"NoFile", {}, 3, u"chýba tlačový súbor"_s},
    {"PdfForTwoFiles",
     {u"--pdf"_s, u"%1/out.pdf"_s, u"%1/good.prn"_s, u"%1/other.prn"_s},
     3,
     u"len jeden súbor"_s},
    {"PdfAndPrinter",
     {u"--pdf"_s, u"%1/out.pdf"_s, u"--printer"_s, u"capture"_s, u"%1/good.prn"_s},
     3,
     u"spolu"_s},
    {"UnknownOption", {u"--color"_s, u"%1/good.prn"_s}, 3, u"neznáma voľba --color"_s},
    {"OptionWithoutValue", {u"%1/good.prn"_s, u"--printer"_s}, 3, u"potrebuje hodnotu"_s},
    {"PdfIntoMissingFolder",
     {u"--pdf"_s, u"%1/none/out.pdf"_s, u"%1/good.prn"_s},
     1,
     u"good.prn: tlač zlyhala"_s},
};

INSTANTIATE_TEST_SUITE_P(Failures, FailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(VelotypPrintTest, TheFirstFailureGivesTheStatusAndTheRestStillPrint)
{
    WriteFile(u"good.prn"_s, "good\n");
    // Missing, printable, missing: both missing files are reported, the middle one still prints
    // once, and the exit status is the one for a missing file.
    const CommandResult result =
        Print({Path(u"missing.prn"_s), Path(u"good.prn"_s), Path(u"also-missing.prn"_s)});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err.count(u"súbor neexistuje"_s), 2) << result.err.toStdString();
    EXPECT_EQ(NewJobs(1).size(), 1);
}

TEST_F(VelotypPrintTest, AFileHeldOpenForWritingIsInUse)
{
    WriteFile(u"busy.prn"_s, "still being written\n");
    // This process holds the file open for writing while the program runs; the program must refuse
    // it with status 5 and send nothing to the queue.
    const int writer =
        ::open(QFile::encodeName(Path(u"busy.prn"_s)).constData(), O_WRONLY | O_APPEND);
    ASSERT_GE(writer, 0);
    const CommandResult result = Print({Path(u"busy.prn"_s)});
    ::close(writer);
    EXPECT_EQ(result.exitCode, 5) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(u"busy.prn: súbor sa používa"_s)) << result.err.toStdString();
    EXPECT_TRUE(NewJobs().isEmpty());
}

TEST_F(VelotypPrintTest, AServerThatIsDownIsNamedWithItsAddress)
{
    WriteFile(u"good.prn"_s, "good\n");
    // CUPS_SERVER points at a socket path in the test's folder where nothing listens, and the
    // message must name that path.
    const QByteArray was = qgetenv("CUPS_SERVER");
    const QString dead = Path(u"no-server.sock"_s);
    qputenv("CUPS_SERVER", QFile::encodeName(dead));
    const CommandResult result = Print({u"--printer"_s, u"capture"_s, Path(u"good.prn"_s)});
    qputenv("CUPS_SERVER", was);
    EXPECT_EQ(result.exitCode, 3) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(u"tlačový server "_s + dead + u" nie je dostupný"_s))
        << result.err.toStdString();
    EXPECT_TRUE(QFile::exists(Path(u"good.prn"_s)));
}

TEST_F(VelotypPrintTest, ARejectingPrinterFailsWithTheServersReason)
{
    WriteFile(u"good.prn"_s, "good\n");
    // The queue rejects jobs only for this one run and accepts again before any check, so a failed
    // check cannot leave it rejecting.
    ASSERT_TRUE(TestServer::Admin(u"cupsreject"_s, {u"capture"_s}));
    const CommandResult result = Print({Path(u"good.prn"_s)});
    ASSERT_TRUE(TestServer::Admin(u"cupsaccept"_s, {u"capture"_s}));
    // Status 1, with both the program's message naming the queue and the server's own reason.
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    EXPECT_TRUE(
        result.err.contains(u"good.prn: tlač zlyhala: Tlačiareň „capture“ neprijala úlohu"_s))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(u"tlačiareň neprijíma úlohy"_s)) << result.err.toStdString();
    EXPECT_TRUE(QFile::exists(Path(u"good.prn"_s)));
    EXPECT_TRUE(NewJobs().isEmpty());
}

TEST_F(VelotypPrintTest, ADocumentThatCannotBeWrittenWholeFailsAndSendsNothing)
{
    // Two hundred sheets, each "strana N" and a form feed, so the output grows past the 16-block
    // limit set below.
    QByteArray contents;
    for (int sheet = 0; sheet < 200; ++sheet)
        contents += "strana " + QByteArray::number(sheet) + "\n\f";
    WriteFile(u"many.prn"_s, contents);
    WriteFile(u"out.pdf"_s, "previous");
    // Files may grow to 16 blocks only, as on a full disk: first the PDF
    // output file, then the spool file of a queue's job.
    for (const QStringList &target : {QStringList{u"--pdf"_s, Path(u"out.pdf"_s)}, QStringList()}) {
        // sh runs the program under ulimit -f 16 with SIGXFSZ ignored; an ignored signal stays
        // ignored across exec, so a write past the limit fails with an error instead of killing
        // the process. $0 is the program and "$@" the rest of the arguments. The first target
        // writes out.pdf; the second gives no target, so the job goes to the default queue and its
        // spool file hits the limit.
        const CommandResult result = RunProgram(
            u"sh"_s, QStringList{u"-c"_s, u"trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\""_s,
                                 Program(), u"--ini"_s, Path(u"test.ini"_s)}
                         + target + QStringList{Path(u"many.prn"_s)});
        EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(u"many.prn: tlač zlyhala"_s)) << result.err.toStdString();
    }
    QFile out(Path(u"out.pdf"_s));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The older out.pdf must still hold its old contents, and the folder must hold no partly
    // written file.
    EXPECT_EQ(out.readAll(), "previous");
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{u"many.prn"_s, u"out.pdf"_s, u"test.ini"_s}));
    QThread::msleep(200);
    EXPECT_TRUE(NewJobs().isEmpty());
}

TEST_F(VelotypPrintTest, ATerminationSignalAbortsTheJob)
{
    // Long enough to be still printing when the signal comes.
    QByteArray page;
    // Sheets of 66 lines of 80 characters: 81 × 66 + 1 = 5347 bytes a sheet, about 5.3 MB for 1000
    // sheets.
    for (int line = 0; line < 66; ++line)
        page += QByteArray(80, 'x') + '\n';
    QByteArray contents;
    for (int sheet = 0; sheet < 1000; ++sheet)
        contents += page + '\f';
    WriteFile(u"long.prn"_s, contents);
    WriteFile(u"next.prn"_s, "next\n");

    // Started with QProcess directly, not with RunProgram, so the test can signal it while it
    // runs.
    QProcess process;
    process.start(Program(),
                  {u"--ini"_s, Path(u"test.ini"_s), Path(u"long.prn"_s), Path(u"next.prn"_s)});
    ASSERT_TRUE(process.waitForStarted());
    // Once the file is open the job is under way, and the signal handlers are
    // in place.
    const QString fds = u"/proc/%1/fd"_s.arg(process.processId());
    // Polls the process's /proc fd links until one points at long.prn, up to 10000 tries about 1
    // ms apart, and stops early if the process ends.
    bool opened = false;
    for (int wait = 0; wait < 10000 && !opened && process.state() == QProcess::Running; ++wait) {
        for (const QFileInfo &fd :
             QDir(fds).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
            opened = opened || fd.symLinkTarget() == Path(u"long.prn"_s);
        if (!opened)
            QThread::usleep(1000);
    }
    ASSERT_TRUE(opened);
    ASSERT_EQ(process.state(), QProcess::Running) << "finished before the signal";
    // terminate() sends SIGTERM. The program must exit by itself with status 3, not be killed by
    // the signal, and report both files as interrupted, next.prn included, while keeping long.prn
    // and sending no job.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 3);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(err.contains(u"long.prn: tlač prerušená"_s)) << err.toStdString();
    EXPECT_TRUE(err.contains(u"next.prn: tlač prerušená"_s)) << err.toStdString();
    EXPECT_TRUE(QFile::exists(Path(u"long.prn"_s)));
    QThread::msleep(200);
    EXPECT_TRUE(NewJobs().isEmpty());
}

TEST_F(VelotypPrintTest, HelpShowsTheUsage)
{
    // --help exits with status 0 and writes the usage to standard output.
    const CommandResult result = RunProgram(Program(), {u"--help"_s});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.startsWith(u"Použitie: velotyp-print"_s)) << result.out.toStdString();
}

} // namespace

int main(int argc, char **argv)
{
    // Only a QCoreApplication is built here; the test server is attached before the tests and
    // detached after them.
    QCoreApplication app(argc, argv);
    TestServer::Attach();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = WithSkips(RUN_ALL_TESTS());
    TestServer::Detach();
    return result;
}
