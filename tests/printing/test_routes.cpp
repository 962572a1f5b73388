// Routes against the private CUPS server: each pattern's files on the printer
// its route names, raw files passed on byte for byte, PDF files as PDFs, and
// the built-in "PDF" printer with a folder and file names of its own.

#include "printingsupport.h"
#include "servicefakes.h"

#include "printing/printerlist.h"
#include "service/history.h"
#include "service/pollservice.h"
#include "service/printjob.h"
#include "settings/route.h"
#include "settings/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// Bytes a dot-matrix printer reads itself: ESC/P with a NUL and high bytes,
// which no text reader may touch.
const std::string kRawBytes("\x1b@\x1b"
                            "E bold \x00\xff\xfe\x1bK\x02\x00\x81\x42\r\n\x0c",
                            22);

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A PDF without the moment it was made.
QByteArray Timeless(QByteArray pdf)
{
    static const QRegularExpression date(u"/CreationDate\\(D:[0-9]+"_s);
    return QString::fromLatin1(pdf).remove(date).toLatin1();
}

class RoutesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettings();
        Settings().iniPath = dir / "velotyp.ini";
        Setting(Key::Stretch).number = 0;
        Setting(Key::LineSize).number = 80;
        Setting(Key::Timer).number = 5;
        Setting(Key::Codepage).number = 852;
        Setting(Key::PICA).text = "Courier New";
        Setting(Key::PICA).number = 12;
        for (const char *folder : {"in1", "in2", "in3", "out"})
            std::filesystem::create_directory(dir / folder);
        ASSERT_TRUE(TestServer::AddCaptureQueue(u"laser"_s, Jobs(u"laser"_s)));
        ASSERT_TRUE(TestServer::AddCaptureQueue(u"matrix"_s, Jobs(u"matrix"_s)));
        Setting(Key::Path1).text = dir / "in1/*.prn";
        Setting(Key::Path2).text = dir / "in2/*.lp2";
        Setting(Key::Path3).text = dir / "in3/*.prn";
        printer.SelectQueue(u"laser"_s);
        for (const QString &queue : {u"laser"_s, u"matrix"_s, u"dotmatrix"_s})
            before_[queue] = JobIds(Jobs(queue));
    }

    // The jobs queue stored since the test began, once there are count.
    QList<int> NewJobs(const QString &queue, int count)
    {
        const QList<int> old = before_[queue];
        QList<int> jobs = WaitForJobIds(Jobs(queue), int(old.size()) + count);
        jobs.removeIf([&old](int id) { return old.contains(id); });
        return jobs;
    }

    static QString Jobs(const QString &queue) { return TestServer::Folder() + u"/jobs-"_s + queue; }

    // Ticks until the queue is empty or nothing more happens.
    void PrintAll()
    {
        for (int tick = 0; tick < 20; ++tick) {
            service.ScanAndPrint();
            if (grid.RowCount() == 1 && tick > 0)
                return;
        }
    }

    TempDir dir{"routes"};
    FakeHost host;
    FakeGrid grid;
    FakeTimer timer;
    FakeMessages boxes;
    PrinterList printer{[this] { return QString::fromStdString(dir / "pdf"); }};
    PollService service{host, grid, timer, printer};
    std::map<QString, QList<int>> before_;
};

TEST_F(RoutesTest, ThreeRoutesPrintAtOnceEachOnItsOwnPrinter)
{
    WriteFile(Settings().iniPath, "[Path2]\nPrinter=matrix\nRaw=1\n"
                                  "[Path3]\nPrinter=PDF\nPdfFolder=out\nPdfName={name}-{n}\n");
    WriteOldFile(dir / "in1/invoice.prn", "INVOICE 17\r\n");
    WriteOldFile(dir / "in2/label.lp2", kRawBytes);
    WriteOldFile(dir / "in3/copy.prn", "COPY FOR THE FILE\r\n");
    WriteOldFile(dir / "out/copy-1.pdf", "an older copy");

    PrintAll();

    EXPECT_EQ(grid.RowCount(), 1) << host.Caption().toStdString();
    EXPECT_TRUE(boxes.shown.empty());
    const QList<int> laser = NewJobs(u"laser"_s, 1);
    ASSERT_EQ(laser.size(), 1);
    const CapturedJob invoice = WaitForJob(Jobs(u"laser"_s), laser[0]);
    EXPECT_TRUE(PdfText(invoice.pdf, 1).contains(u"INVOICE 17"_s));

    const QList<int> matrix = NewJobs(u"matrix"_s, 1);
    ASSERT_EQ(matrix.size(), 1);
    const CapturedJob label = WaitForJob(Jobs(u"matrix"_s), matrix[0]);
    EXPECT_EQ(ReadAll(label.pdf).toStdString(), kRawBytes) << "raw bytes changed on the way";

    // The route's own folder and name; the older copy is not replaced.
    const QString copy = QString::fromStdString(dir / "out/copy-2.pdf");
    EXPECT_TRUE(PdfText(copy, 1).contains(u"COPY FOR THE FILE"_s));
    EXPECT_EQ(ReadWholeFile(dir / "out/copy-1.pdf"), "an older copy");
    EXPECT_FALSE(QDir(QString::fromStdString(dir / "pdf")).exists());
    // Each printed file was claimed.
    for (const char *name : {"in1/invoice.prn", "in2/label.lp2", "in3/copy.prn"})
        EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    // The history names each file's own printer, and how it went there.
    struct Logged {
        const char *folder;
        std::string printer;
        std::string how;
    } logged[] = {{"in1", "laser", ""}, {"in2", "matrix", "raw"}, {"in3", "PDF", ""}};
    for (const Logged &l : logged) {
        const std::vector<HistoryRecord> records =
            ReadHistory(dir / (std::string(l.folder) + "/.velotyp"));
        ASSERT_EQ(records.size(), 1u) << l.folder;
        EXPECT_EQ(records[0].printer, l.printer) << l.folder;
        EXPECT_EQ(records[0].how, l.how) << l.folder;
    }
    // The user's printer is the laser again.
    EXPECT_EQ(printer.PrinterName(), u"laser"_s);
}

TEST_F(RoutesTest, APdfFileGoesToTheServerAsAPdfAndToThePdfPrinterAsACopy)
{
    // A PDF file as another program wrote it: made here by the PDF printer.
    PrinterList maker{[this] { return QString::fromStdString(dir / "made"); }};
    maker.SelectPdfPrinter();
    WriteOldFile(dir / "in1/made.prn", "A PDF FILE\r\n");
    ASSERT_EQ(PrintFile(host, maker, dir / "in1/made.prn", u"%i"_s), kPrinted);
    const QByteArray pdf = ReadAll(QString::fromStdString(dir / "made/made.pdf"));
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    std::filesystem::remove(dir / "in1/made.prn");

    WriteFile(Settings().iniPath, "[Path3]\nPrinter=PDF\nPdfFolder=out\n");
    WriteOldFile(dir / "in1/doc.prn", pdf.toStdString());
    WriteOldFile(dir / "in3/doc.prn", pdf.toStdString());
    PrintAll();

    EXPECT_EQ(grid.RowCount(), 1) << host.Caption().toStdString();
    const QList<int> laser = NewJobs(u"laser"_s, 1);
    ASSERT_EQ(laser.size(), 1);
    const CapturedJob job = WaitForJob(Jobs(u"laser"_s), laser[0]);
    EXPECT_EQ(ReadAll(job.pdf), pdf) << "a PDF file was read as text";
    EXPECT_EQ(ReadAll(QString::fromStdString(dir / "out/doc.pdf")), pdf);
}

TEST_F(RoutesTest, ARouteWhosePrinterIsMissingWaitsWhileTheOthersPrint)
{
    WriteFile(Settings().iniPath, "[Path2]\nPrinter=dotmatrix\nRaw=1\n");
    WriteOldFile(dir / "in2/label.lp2", kRawBytes);
    WriteOldFile(dir / "in1/invoice.prn", "INVOICE 18\r\n");

    PrintAll();
    PrintAll();

    EXPECT_EQ(grid.Names(), (std::vector<std::string>{dir / "in2/label.lp2"}));
    EXPECT_TRUE(host.Caption().contains(u"tlačiareň dotmatrix nie je k dispozícii"_s))
        << host.Caption().toStdString();
    EXPECT_EQ(ReadWholeFile(dir / "in2/label.lp2"), kRawBytes);
    EXPECT_EQ(NewJobs(u"laser"_s, 1).size(), 1);
    EXPECT_TRUE(boxes.shown.empty());

    // Once the printer is there the file goes to it.
    ASSERT_TRUE(TestServer::AddCaptureQueue(u"dotmatrix"_s, Jobs(u"dotmatrix"_s)));
    PrintAll();
    const QList<int> jobs = NewJobs(u"dotmatrix"_s, 1);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(ReadAll(WaitForJob(Jobs(u"dotmatrix"_s), jobs[0]).pdf).toStdString(), kRawBytes);
}

TEST_F(RoutesTest, RawToThePdfPrinterWaitsWithItsReason)
{
    WriteFile(Settings().iniPath, "[Path2]\nPrinter=PDF\nRaw=1\n");
    WriteOldFile(dir / "in2/label.lp2", kRawBytes);
    PrintAll();
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_TRUE(host.Caption().contains(u"tlačiareň PDF nevie tlačiť súbory bez úprav"_s))
        << host.Caption().toStdString();
    EXPECT_EQ(ReadWholeFile(dir / "in2/label.lp2"), kRawBytes);
}

TEST_F(RoutesTest, AnIniFromBeforeRoutesPrintsByteForByteAsBefore)
{
    const std::string text = "ORDER 5\r\n\x0e"
                             "WIDE\x0f\r\n\x0c"
                             "PAGE 2\r\n";
    // What a job of the settings table alone writes.
    PrinterList before{[this] { return QString::fromStdString(dir / "before"); }};
    before.SelectPdfPrinter();
    // The file's path is the document's title, so both jobs print the same.
    WriteOldFile(dir / "in1/order.prn", text);
    ASSERT_EQ(PrintFile(host, before, dir / "in1/order.prn", u"%i"_s), kPrinted);

    WriteFile(Settings().iniPath, "[System]\nCodepage=852\n");
    printer.SelectPdfPrinter();
    PrintAll();

    const QByteArray expected = ReadAll(QString::fromStdString(dir / "before/order.pdf"));
    ASSERT_FALSE(expected.isEmpty());
    const QByteArray routed = Timeless(ReadAll(QString::fromStdString(dir / "pdf/order.pdf")));
    const QByteArray plain = Timeless(expected);
    qsizetype differ = 0;
    while (differ < routed.size() && differ < plain.size() && routed[differ] == plain[differ])
        ++differ;
    EXPECT_EQ(routed, plain) << "first difference at " << differ << ": "
                             << routed.mid(differ - 40, 80).toStdString() << " | "
                             << plain.mid(differ - 40, 80).toStdString();
}

} // namespace

int main(int argc, char **argv) { return RunOnTestServer(argc, argv); }
