// The built-in printer "PDF": its folder, the names of its files, and that a
// file appears only whole and never in the place of another.

#include "printingsupport.h"

#include "platform/canvas.h"
#include "platform/platformerror.h"
#include "printing/pdfoutputfile.h"
#include "printing/printerlist.h"
#include "settings/settings.h"
#include "skipexit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const Font kCourier12{"Courier New", 12, false, false, false};

// ASSERT_TRUE in a void helper returns only from the helper, so a failed open is reported but the
// calling test goes on.
void WriteFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// A file that cannot be opened reads as an empty array, so a missing file never equals expected
// non-empty contents.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Settings().iniPath takes a std::string, so the path goes through QFile::encodeName into the
// local file name encoding.
std::string Bytes(const QString &path) { return QFile::encodeName(path).toStdString(); }

struct NameCase {
    QString title;
    QString name;
};

TEST(PdfNameFor, TakesTheBaseNameWithThePdfExtension)
{
    const QString longStem(300, u'x');
    // Only the last extension is dropped, and a leading dot is removed so no hidden file results.
    // A path with no usable stem falls back to velotyp.pdf, and a 300-character stem is cut to 240
    // characters.
    const NameCase cases[] = {
        {u"/out/LIST1.PRN"_s, u"LIST1.pdf"_s},
        {u"LIST1.PRN"_s, u"LIST1.pdf"_s},
        {u"/out/noextension"_s, u"noextension.pdf"_s},
        {u"/out/report.v2.prn"_s, u"report.v2.pdf"_s},
        {u"/out/.hidden.prn"_s, u"hidden.pdf"_s},
        {u"/out/.prn"_s, u"prn.pdf"_s},
        {u"/out/zoznam účtov.prn"_s, u"zoznam účtov.pdf"_s},
        {u"/out/100%s.prn"_s, u"100%s.pdf"_s},
        {QString(), u"velotyp.pdf"_s},
        {u"/out/"_s, u"velotyp.pdf"_s},
        {u"/out/..."_s, u"velotyp.pdf"_s},
        {u"/out/"_s + longStem + u".prn"_s, QString(240, u'x') + u".pdf"_s},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(PdfNameFor(c.title), c.name) << c.title.toStdString();
}

class PdfFolderTest : public ::testing::Test {
protected:
    // Settings() keeps its INI path past this test, so clearing it stops later tests from reading
    // this folder's file.
    void TearDown() override { Settings().iniPath.clear(); }
    QTemporaryDir dir_;
    QString Ini() const { return dir_.filePath(u"velotyp.ini"_s); }
};

TEST_F(PdfFolderTest, IsBesideTheIniFileUnlessTheIniNamesOne)
{
    struct Case {
        QByteArray ini; // contents; empty: no INI file
        QString folder; // relative to the INI file's folder unless absolute
    };
    const Case cases[] = {
        {{}, u"pdf"_s},
        {"[System]\nTimer=5\n", u"pdf"_s},
        {"[System]\nPdfFolder=vystup\n", u"vystup"_s},
        {"[system]\npdffolder = ../spolocne/pdf \n", u"../spolocne/pdf"_s},
        {"[System]\nPdfFolder=/srv/pdf\n", u"/srv/pdf"_s},
    };
    Settings().iniPath = Bytes(Ini());
    // The INI path is set once, and each case removes the file first, so a case with empty
    // contents sees no INI at all.
    for (const Case &c : cases) {
        QFile::remove(Ini());
        if (!c.ini.isEmpty())
            WriteFile(Ini(), c.ini);
        // The expected folder is resolved against the INI's folder and cleaned, so ../spolocne/pdf
        // becomes a sibling of the temporary folder. /srv/pdf stays as it is because
        // QDir::filePath keeps absolute paths. The fourth case also expects lowercase section and
        // key names to match and blanks around the value to be dropped.
        const QString expected = QDir::cleanPath(QDir(dir_.path()).filePath(c.folder));
        EXPECT_EQ(PdfFolder(), expected) << c.ini.toStdString();
    }
}

TEST(PdfOutputFile, PublishesBesideWithoutReplacingAndOnlyWhenComplete)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(u"LIST1.pdf"_s), "old");
    WriteFile(dir.filePath(u"LIST1-2.pdf"_s), "old 2");

    PdfOutputFile file;
    QString error;
    ASSERT_TRUE(file.Open(dir.path(), false, &error)) << error.toStdString();
    file.Device()->write("%PDF new");
    EXPECT_FALSE(QFile::exists(dir.filePath(u"LIST1-3.pdf"_s))) << "visible before it is complete";
    // LIST1.pdf and LIST1-2.pdf already exist, so the expected name is LIST1-3.pdf and neither old
    // file is touched.
    EXPECT_EQ(file.PublishBeside(u"LIST1.pdf"_s, &error), dir.filePath(u"LIST1-3.pdf"_s));
    EXPECT_EQ(ReadFile(dir.filePath(u"LIST1.pdf"_s)), "old");
    EXPECT_EQ(ReadFile(dir.filePath(u"LIST1-2.pdf"_s)), "old 2");
    EXPECT_EQ(ReadFile(dir.filePath(u"LIST1-3.pdf"_s)), "%PDF new");
    // Exactly three files, hidden ones included, means the temporary file became LIST1-3.pdf and
    // no copy stayed behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3)
        << "temporary file left";

    PdfOutputFile replacing;
    ASSERT_TRUE(replacing.Open(dir.path(), false, &error));
    replacing.Device()->write("%PDF replaced");
    // Unlike PublishBeside, PublishAs is expected to overwrite an existing file of that name.
    EXPECT_TRUE(replacing.PublishAs(dir.filePath(u"LIST1.pdf"_s), &error));
    EXPECT_EQ(ReadFile(dir.filePath(u"LIST1.pdf"_s)), "%PDF replaced");

    {
        // This file leaves scope without being published, and the count below expects its
        // temporary file to be gone.
        PdfOutputFile dropped;
        ASSERT_TRUE(dropped.Open(dir.path(), false, &error));
        dropped.Device()->write("never published");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3)
        << "dropped file left";
}

TEST(PdfOutputFile, FailsWithAMessageWhereItCannotWrite)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(u"file"_s), "a file, not a folder");
    PdfOutputFile file;
    QString error;
    // Open is expected to fail, and to name the path, when a file sits where a folder lies on the
    // path. With false it must neither write into a missing folder nor create it.
    EXPECT_FALSE(file.Open(dir.filePath(u"file/pdf"_s), true, &error));
    EXPECT_TRUE(error.contains(dir.filePath(u"file/pdf"_s))) << error.toStdString();
    error.clear();
    EXPECT_FALSE(file.Open(dir.filePath(u"missing"_s), false, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(u"missing"_s)));
}

// The printer object with "PDF" selected, writing into a folder named in an INI
// file of the test's own.
class PdfPrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings().iniPath = Bytes(dir_.filePath(u"velotyp.ini"_s));
        WriteFile(dir_.filePath(u"velotyp.ini"_s), "[System]\nPdfFolder=out/pdf\n");
        // The test expects the last entry of Printers() to be the PDF printer.
        printer_.SetPrinterIndex(int(printer_.Printers().size()) - 1);
        ASSERT_TRUE(printer_.IsPdfPrinter());
    }
    void TearDown() override { Settings().iniPath.clear(); }

    QString Folder() const { return dir_.filePath(u"out/pdf"_s); }

    void Print(const QString &title, const char *text)
    {
        printer_.SetTitle(title);
        printer_.BeginDoc();
        printer_.GetCanvas().SetFont(kCourier12);
        printer_.GetCanvas().TextOut(0, 0, text);
        printer_.EndDoc();
    }

    QTemporaryDir dir_;
    // PdfFolder is passed as a function, not as a value. SetUp sets the INI path only after this
    // member is built.
    PrinterList printer_{PdfFolder};
};

TEST_F(PdfPrinterTest, WritesEachJobAsANewFileNamedAfterThePrintFile)
{
    Print(u"/spool/LIST1.PRN"_s, "first");
    Print(u"/spool/LIST1.PRN"_s, "second");
    Print(u"/spool/other.prn"_s, "third");

    // The expectation is job id 0 for the PDF printer. A second job with the same title gets
    // LIST1-2.pdf, and the title is kept as the document's title on an A4 page of 595 x 842
    // points.
    EXPECT_EQ(printer_.LastJobId(), 0);
    EXPECT_EQ(printer_.LastPdfFile(), Folder() + u"/other.pdf"_s);
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{u"LIST1-2.pdf"_s, u"LIST1.pdf"_s, u"other.pdf"_s}));
    EXPECT_EQ(PdfText(Folder() + u"/LIST1.pdf"_s, 1).trimmed(), u"first"_s);
    EXPECT_EQ(PdfText(Folder() + u"/LIST1-2.pdf"_s, 1).trimmed(), u"second"_s);
    EXPECT_EQ(PdfTitle(Folder() + u"/LIST1.pdf"_s), u"/spool/LIST1.PRN"_s);
    EXPECT_TRUE(PdfPageSize(Folder() + u"/LIST1.pdf"_s).startsWith(u"595 x 842"_s));
}

TEST_F(PdfPrinterTest, AnAbortedJobLeavesNothing)
{
    printer_.SetTitle(u"LIST1.PRN"_s);
    printer_.BeginDoc();
    printer_.GetCanvas().SetFont(kCourier12);
    printer_.GetCanvas().TextOut(0, 0, "aborted");
    printer_.Abort();
    // entryList on a folder that does not exist is also empty, so this holds whether or not the
    // folder was made.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(PdfPrinterTest, AFolderThatCannotBeMadeFailsTheJob)
{
    // With a file named out, the folder out/pdf cannot be made. BeginDoc must throw a
    // PlatformError naming the folder and leave the printer not printing.
    WriteFile(dir_.filePath(u"out"_s), "a file where the folder should be");
    printer_.SetTitle(u"LIST1.PRN"_s);
    try {
        printer_.BeginDoc();
        ADD_FAILURE() << "BeginDoc succeeded";
    } catch (const PlatformError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(Folder())) << e.what();
    }
    EXPECT_FALSE(printer_.Printing());
}

TEST_F(PdfPrinterTest, AnOutputFileIsReplacedOnlyByACompleteJob)
{
    const QString out = dir_.filePath(u"exact.pdf"_s);
    WriteFile(out, "previous");
    printer_.SetPdfOutput(out);

    printer_.SetTitle(u"LIST1.PRN"_s);
    printer_.BeginDoc();
    printer_.GetCanvas().SetFont(kCourier12);
    printer_.GetCanvas().TextOut(0, 0, "aborted");
    printer_.Abort();
    EXPECT_EQ(ReadFile(out), "previous");

    Print(u"LIST1.PRN"_s, "replacement");
    EXPECT_EQ(printer_.LastPdfFile(), out);
    EXPECT_EQ(PdfText(out, 1).trimmed(), u"replacement"_s);
    // No dot-named temporary file may remain beside the exact output file.
    EXPECT_EQ(QDir(dir_.path()).entryList({u".*"_s}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_FALSE(QFile::exists(Folder())) << "the PDF folder is not used for an output file";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return WithSkips(RUN_ALL_TESTS());
}
