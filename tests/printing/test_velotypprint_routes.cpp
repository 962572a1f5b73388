// velotyp-print with a route of the INI file and settings of its own command
// line: raw files byte for byte on a capture queue, PDF files unread, and the
// refusals that keep a raw file from the built-in PDF printer.

#include "printingsupport.h"
#include "skipexit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The path of the program under test comes from the VELOTYP_PRINT_EXE macro given at build time.
QString Program() { return QStringLiteral(VELOTYP_PRINT_EXE); }

// The length 19 is given because the bytes hold a zero; built from the bare string, the array
// would end at that zero.
const QByteArray kRawBytes("\x1b@\x1b"
                           "E raw \x00\xff\x1bK\x01\x00\x81\r\n\x0c",
                           19);
// "ľščťžýáíéúäňô" in Kamenický (895).
const QByteArray kSlovak895("\x8c\xa8\x87\x9f\x91\x98\xa0\xa1\x82\xa3\x84\xa4\x93");

// Each test gets its own temporary folder, where the INI file, the inputs and the PDF outputs are
// all written.
class PrintRoutesTest : public ::testing::Test {
protected:
    QString Path(const QString &name) const { return dir_.filePath(name); }
    // A failed ASSERT here returns only from this helper, so the test goes on and fails later on
    // the missing or short file.
    void Write(const QString &name, const QByteArray &contents) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    QByteArray Read(const QString &path) const
    {
        QFile file(path);
        // A file that cannot be opened reads as an empty array, which compares unequal to any
        // expected contents instead of stopping the test.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    CommandResult Print(const QString &ini, const QStringList &arguments) const
    {
        // The INI file is rewritten on every call, so each case runs with only its own sections;
        // an empty string leaves an empty INI file.
        Write(u"test.ini"_s, ini.toUtf8());
        return RunProgram(Program(), QStringList{u"--ini"_s, Path(u"test.ini"_s)} + arguments);
    }
    // The bytes of the one job a capture queue stored since count were there.
    QByteArray OneNewJob(const QString &jobs, int before) const
    {
        // Waiting for exactly one id more than were counted before keeps a job of an earlier case
        // from passing for this one; any other count gives a marker that no real job can equal.
        const QList<int> ids = WaitForJobIds(jobs, before + 1);
        if (ids.size() != before + 1)
            return "no job";
        return Read(WaitForJob(jobs, ids.last()).pdf);
    }

    QTemporaryDir dir_;
};

TEST_F(PrintRoutesTest, RawFilesArriveByteForByte)
{
    const QString jobs = TestServer::Folder() + u"/jobs-matrix"_s;
    ASSERT_TRUE(TestServer::AddCaptureQueue(u"matrix"_s, jobs));
    Write(u"label.lp2"_s, kRawBytes);
    struct Case {
        const char *name;
        QString ini;
        QStringList arguments;
    } cases[] = {
        {"a route's printer, raw", u"[Path2]\nPrinter=matrix\nRaw=1\n"_s, {u"--route"_s, u"2"_s}},
        {"the command line's", u""_s, {u"--printer"_s, u"matrix"_s, u"--raw"_s}},
        {"the route's printer, raw from the command line",
         u"[Path3]\nPrinter=matrix\n"_s,
         {u"--route=3"_s, u"--raw"_s}},
    };
    for (const Case &c : cases) {
        // Counted afresh for each case, since the queue keeps the jobs of the earlier cases.
        const int before = int(JobIds(jobs).size());
        const CommandResult result = Print(c.ini, c.arguments + QStringList{Path(u"label.lp2"_s)});
        ASSERT_EQ(result.exitCode, 0) << c.name << ": " << result.err.toStdString();
        EXPECT_EQ(OneNewJob(jobs, before), kRawBytes) << c.name;
        // Printing must leave the input file as it was.
        EXPECT_EQ(Read(Path(u"label.lp2"_s)), kRawBytes) << c.name << ": the file changed";
    }
}

// The third case sets 895 in a route that is not chosen, so the global 852 stays; the fourth shows
// --codepage winning over the route's 852.
TEST_F(PrintRoutesTest, SettingsOfTheRouteAndOfTheCommandLine)
{
    // The line holds the Kamenický bytes, so its letters come out right only where code page 895
    // is in effect.
    Write(u"list.prn"_s, "Text: " + kSlovak895 + "\n");
    struct Case {
        const char *name;
        QString ini;
        QStringList arguments;
        bool slovak; // read as Kamenický
    } cases[] = {
        {"the global code page", u"[System]\nCodepage=852\nStretch=0\n"_s, {}, false},
        {"the route's",
         u"[System]\nCodepage=852\nStretch=0\n[Path1]\nCodepage=895\n"_s,
         {u"--route"_s, u"1"_s},
         true},
        {"another route's is not used",
         u"[System]\nCodepage=852\nStretch=0\n[Path2]\nCodepage=895\n"_s,
         {u"--route"_s, u"1"_s},
         false},
        {"the command line's over the route's",
         u"[System]\nCodepage=895\nStretch=0\n[Path1]\nCodepage=852\n"_s,
         {u"--route"_s, u"1"_s, u"--codepage"_s, u"895"_s},
         true},
    };
    for (const Case &c : cases) {
        const QString out = Path(u"out.pdf"_s);
        const CommandResult result =
            Print(c.ini, c.arguments + QStringList{u"--pdf"_s, out, Path(u"list.prn"_s)});
        ASSERT_EQ(result.exitCode, 0) << c.name << ": " << result.err.toStdString();
        EXPECT_EQ(PdfText(out, 1).contains(u"ľščťžýáíéúäňô"_s), c.slovak)
            << c.name << ": " << PdfText(out, 1).toStdString();
    }
}

// A PDF made by the program's own PDF printer, then printed again into another PDF file, must come
// out byte for byte the same.
TEST_F(PrintRoutesTest, APdfFileIsKeptAsItIs)
{
    // A PDF file as another program wrote it: made here by the PDF printer.
    Write(u"made.prn"_s, "A PDF FILE\n");
    ASSERT_EQ(Print(u""_s, {u"--pdf"_s, Path(u"made.pdf"_s), Path(u"made.prn"_s)}).exitCode, 0);
    const QByteArray pdf = Read(Path(u"made.pdf"_s));
    // Guards the second step: without a real PDF here, the copy would prove nothing.
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    const CommandResult result =
        Print(u""_s, {u"--pdf"_s, Path(u"copy.pdf"_s), Path(u"made.pdf"_s)});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(Read(Path(u"copy.pdf"_s)), pdf);
}

// Every refusal must exit with 3, name its reason on the error stream, leave the input unchanged
// and write no x.pdf.
TEST_F(PrintRoutesTest, RefusalsSayWhy)
{
    Write(u"label.lp2"_s, kRawBytes);
    struct Case {
        const char *name;
        QString ini;
        QStringList arguments;
        QString says;
    } cases[] = {
        {"raw into a PDF file",
         u""_s,
         {u"--raw"_s, u"--pdf"_s, Path(u"x.pdf"_s)},
         u"--raw a --pdf sa nedajú použiť spolu"_s},
        {"a raw route to the PDF printer",
         u"[Path1]\nPrinter=PDF\nRaw=1\n"_s,
         {u"--route"_s, u"1"_s},
         u"tlačiareň PDF nevie tlačiť súbory bez úprav"_s},
        {"a route's printer that is missing",
         u"[Path1]\nPrinter=nowhere\n"_s,
         {u"--route"_s, u"1"_s},
         u"tlačiareň nowhere neexistuje"_s},
        {"no such route", u""_s, {u"--route"_s, u"6"_s}, u"číslo cesty 1 až 5, nie 6"_s},
        {"a setting that is no number",
         u""_s,
         {u"--codepage"_s, u"kam"_s},
         u"voľba --codepage potrebuje číslo, nie kam"_s},
    };
    for (const Case &c : cases) {
        const CommandResult result = Print(c.ini, c.arguments + QStringList{Path(u"label.lp2"_s)});
        // EXPECT rather than ASSERT, so one failing case does not hide the others.
        EXPECT_EQ(result.exitCode, 3) << c.name;
        EXPECT_TRUE(result.err.contains(c.says)) << c.name << ": " << result.err.toStdString();
        EXPECT_EQ(Read(Path(u"label.lp2"_s)), kRawBytes) << c.name;
        // Only the first case names x.pdf, but no case may leave it behind.
        EXPECT_FALSE(QFile::exists(Path(u"x.pdf"_s))) << c.name;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The test server is attached before any test runs and detached only after RUN_ALL_TESTS and
    // WithSkips have returned.
    TestServer::Attach();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = WithSkips(RUN_ALL_TESTS());
    TestServer::Detach();
    return result;
}
