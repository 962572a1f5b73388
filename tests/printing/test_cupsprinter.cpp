// The printer object against a private CUPS server whose queue "capture"
// stores every job it receives.

#include "printingsupport.h"

#include "platform/canvas.h"
#include "platform/platformerror.h"
#include "printing/dialog/dialogpagelayout.h"
#include "printing/dialog/printersetup.h"
#include "printing/printerchoicesfile.h"
#include "printing/printerlist.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPrintEngine>
#include <QPrinter>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const Font kCourier12{"Courier New", 12, false, false, false};
// "ľščťžýáíéúäňô ĽŠČŤŽ" in code page 852, the bytes a canvas takes.
constexpr char kSlovak852[] =
    "\x96\xe7\x9f\x9c\xa7\xec\xa0\xa1\x82\xa3\x84\xe5\x93 \x95\xe6\xac\x9b\xa6";
const QString kSlovak = u"ľščťžýáíéúäňô ĽŠČŤŽ"_s;

// Draws a document of the given lines, one sheet per line, and ends it.
void PrintSheets(PrinterList &printer, const QString &title, const QList<std::string> &sheets)
{
    printer.SetTitle(title);
    printer.BeginDoc();
    Canvas &canvas = printer.GetCanvas();
    canvas.SetFont(kCourier12);
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        if (i > 0)
            printer.NewPage();
        canvas.TextOut(100, 100, sheets[i]);
    }
    printer.EndDoc();
}

int IndexOf(const QStringList &list, const QString &name) { return int(list.indexOf(name)); }

// A queue with the generic PDF driver, whose jobs the capture backend stores in
// jobs-NAME: Letter at 600 dpi with margins of 1/4 inch across and 1/2 inch
// down, and duplex.
bool AddDriverQueue(const QString &name)
{
    const QString folder = TestServer::Folder() + u"/jobs-"_s + name;
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
    return TestServer::Admin(u"lpadmin"_s,
                             {u"-p"_s, name, u"-E"_s, u"-v"_s, u"capture:"_s + folder, u"-P"_s,
                              u"/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd"_s});
}

class CupsPrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestServer::Admin(u"cupsaccept"_s, {u"capture"_s}));
        ASSERT_TRUE(TestServer::Admin(u"lpadmin"_s, {u"-d"_s, u"capture"_s}));
        jobsBefore_ = JobIds(TestServer::JobFolder());
    }
    void TearDown() override
    {
        EXPECT_EQ(
            QDir(PrivateTempDir()).entryList({u"velotyp-*"_s}, QDir::AllEntries | QDir::Hidden),
            QStringList())
            << "a job left files in the temporary folder";
    }
    // Jobs the capture queue stored since the test began.
    QList<int> NewJobs() const
    {
        QList<int> ids = JobIds(TestServer::JobFolder());
        for (int id : jobsBefore_)
            ids.removeAll(id);
        return ids;
    }
    QList<int> jobsBefore_;
};

TEST_F(CupsPrinterTest, ListsTheQueuesThenPdfAndStartsOnTheDefault)
{
    PrinterList printer;
    const QStringList printers = printer.Printers();
    ASSERT_GE(IndexOf(printers, u"capture"_s), 0);
    EXPECT_EQ(printers.last(), u"PDF"_s);
    EXPECT_EQ(printer.PrinterIndex(), IndexOf(printers, u"capture"_s));
    EXPECT_EQ(printer.PrinterName(), u"capture"_s);

    printer.SetPrinterIndex(int(printers.size()) - 1);
    EXPECT_TRUE(printer.IsPdfPrinter());
    printer.SetPrinterIndex(-1);
    EXPECT_EQ(printer.PrinterName(), u"capture"_s);

    for (int outOfRange : {-2, int(printers.size()), 1000}) {
        EXPECT_THROW(printer.SetPrinterIndex(outOfRange), PlatformError) << outOfRange;
        EXPECT_EQ(printer.PrinterName(), u"capture"_s);
    }
}

TEST_F(CupsPrinterTest, RefreshReadsTheQueuesAnewAndTheSelectionFollowsItsName)
{
    PrinterList printer;
    printer.SetPrinterIndex(IndexOf(printer.Printers(), u"capture"_s));
    // Sorted before "capture", it moves it one place down.
    ASSERT_TRUE(TestServer::AddCaptureQueue(u"aaa-new"_s, TestServer::Folder() + u"/jobs-new"_s));
    EXPECT_LT(IndexOf(printer.Printers(), u"aaa-new"_s), 0) << "listed before Refresh";

    printer.Refresh();
    const QStringList printers = printer.Printers();
    EXPECT_GE(IndexOf(printers, u"aaa-new"_s), 0);
    EXPECT_EQ(printer.PrinterIndex(), IndexOf(printers, u"capture"_s));

    PrintSheets(printer, u"follows"_s, {"x"});
    EXPECT_EQ(WaitForJob(TestServer::JobFolder(), printer.LastJobId()).title, u"follows"_s);
    EXPECT_TRUE(JobIds(TestServer::Folder() + u"/jobs-new"_s).isEmpty());
    ASSERT_TRUE(TestServer::Admin(u"lpadmin"_s, {u"-x"_s, u"aaa-new"_s}));
}

TEST_F(CupsPrinterTest, AJobReachesCupsWithItsTitlePagesAndText)
{
    PrinterList printer;
    const QString title = u"/tmp/tlač/LIST1.PRN"_s;
    // A4 is 842 points high in a PDF; a raw queue reports no margins, so it
    // prints from 1/6 inch (100 pixels at 600 dpi) on every side.
    EXPECT_EQ(printer.PageHeight(), 6817);
    printer.SetTitle(title);
    printer.BeginDoc();
    EXPECT_EQ(printer.PageHeight(), 6817);
    EXPECT_EQ(printer.GetCanvas().PixelsPerInch(), 600);
    printer.Abort();
    PrintSheets(printer, title, {std::string("Prv\xa0 strana ") + kSlovak852, "Druha strana"});
    ASSERT_GT(printer.LastJobId(), 0);
    EXPECT_FALSE(printer.Printing());

    const CapturedJob job = WaitForJob(TestServer::JobFolder(), printer.LastJobId());
    ASSERT_TRUE(job.found);
    EXPECT_EQ(job.title, title);
    EXPECT_EQ(PdfTitle(job.pdf), title);
    EXPECT_EQ(PdfPages(job.pdf), 2);
    EXPECT_TRUE(PdfPageSize(job.pdf).startsWith(u"595 x 842"_s))
        << PdfPageSize(job.pdf).toStdString();
    EXPECT_TRUE(PdfText(job.pdf, 1).contains(u"Prvá strana "_s + kSlovak))
        << PdfText(job.pdf, 1).toStdString();
    EXPECT_TRUE(PdfText(job.pdf, 2).contains(u"Druha strana"_s));
    EXPECT_EQ(NewJobs(), QList<int>{printer.LastJobId()});
}

TEST_F(CupsPrinterTest, ATitleTooLongForCupsKeepsItsEnd)
{
    // CUPS would replace a job name over 255 bytes with "Untitled".
    QString title;
    for (int i = 0; i < 40; ++i)
        title += u"/priečinok%1"_s.arg(i);
    title += u"/LIST1.PRN"_s;
    ASSERT_GT(title.toUtf8().size(), 255);
    PrinterList printer;
    PrintSheets(printer, title, {"x"});
    const CapturedJob job = WaitForJob(TestServer::JobFolder(), printer.LastJobId());
    ASSERT_TRUE(job.found);
    EXPECT_LE(job.title.toUtf8().size(), 255);
    EXPECT_TRUE(job.title.startsWith(u"\u2026"_s)) << job.title.toStdString();
    EXPECT_TRUE(title.endsWith(job.title.mid(1))) << job.title.toStdString();
    EXPECT_EQ(PdfTitle(job.pdf), title) << "the document keeps the whole title";
}

TEST_F(CupsPrinterTest, TheCanvasHasThePrintersResolutionAndPaper)
{
    ASSERT_TRUE(AddDriverQueue(u"letter"_s));
    PrinterList printer;
    printer.SetPrinterIndex(IndexOf(printer.Printers(), u"letter"_s));
    const PrinterGeometry geometry = printer.CurrentGeometry();
    EXPECT_EQ(geometry.dpi, 600);
    EXPECT_EQ(ToQPageLayout(geometry.layout).pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(printer.PageHeight(), 6000);

    printer.BeginDoc();
    EXPECT_EQ(printer.GetCanvas().PixelsPerInch(), 600);
    EXPECT_EQ(printer.PageHeight(), 6000);
    printer.Abort();
    ASSERT_TRUE(TestServer::Admin(u"lpadmin"_s, {u"-x"_s, u"letter"_s}));
}

// A job CUPS does not take makes EndDoc raise, and nothing prints elsewhere.
struct Refusal {
    const char *name;
    // Prepares the refusal on the printer object, whose current printer is
    // "capture"; returns false when it could not.
    bool (*prepare)(PrinterList &printer);
    bool (*undo)();
    // Part of the reason the message gives, in Slovak; empty: not checked.
    const char *reason;
};

const Refusal kRefusals[] = {
    {"RejectingQueue",
     [](PrinterList &) { return TestServer::Admin(u"cupsreject"_s, {u"capture"_s}); },
     [] { return TestServer::Admin(u"cupsaccept"_s, {u"capture"_s}); },
     "tlačiareň neprijíma úlohy"},
    {"DeletedQueue",
     [](PrinterList &printer) {
         if (!TestServer::AddCaptureQueue(u"doomed"_s, TestServer::Folder() + u"/jobs-doomed"_s))
             return false;
         printer.Refresh();
         printer.SetPrinterIndex(IndexOf(printer.Printers(), u"doomed"_s));
         if (!TestServer::Admin(u"lpadmin"_s, {u"-x"_s, u"doomed"_s}))
             return false;
         printer.Refresh();
         // Gone from the list, the selection is kept but shows nowhere.
         return printer.PrinterIndex() == -1 && printer.PrinterName() == u"doomed"_s;
     },
     [] { return true; }, "neexistuje"},
    {"StoppedServer",
     [](PrinterList &printer) {
         if (!TestServer::Stop())
             return false;
         printer.Refresh();
         return printer.Printers() == QStringList{u"PDF"_s} && printer.PrinterIndex() == -1;
     },
     [] { return TestServer::Start(); }, ""},
};

class RefusedJobTest : public CupsPrinterTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedJobTest, EndDocRaisesWithTheServersReason)
{
    PrinterList printer;
    ASSERT_EQ(printer.PrinterName(), u"capture"_s);
    ASSERT_TRUE(GetParam().prepare(printer));
    printer.SetTitle(u"refused"_s);
    printer.BeginDoc();
    printer.GetCanvas().SetFont(kCourier12);
    printer.GetCanvas().TextOut(0, 0, "never printed");
    try {
        printer.EndDoc();
        ADD_FAILURE() << "EndDoc succeeded";
    } catch (const PlatformError &e) {
        EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty());
        EXPECT_EQ(printer.LastError(), QString::fromUtf8(e.what()));
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(GetParam().reason)))
            << e.what();
    }
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(printer.LastJobId(), 0);
    ASSERT_TRUE(GetParam().undo());
    // A job that had slipped through would be stored by now.
    QThread::msleep(300);
    EXPECT_TRUE(NewJobs().isEmpty());
    EXPECT_TRUE(JobIds(TestServer::Folder() + u"/jobs-doomed"_s).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedJobTest, ::testing::ValuesIn(kRefusals),
                         [](const auto &info) { return std::string(info.param.name); });

// A server that cannot be reached must not turn the default printer into "PDF":
// the printouts would silently end up as files. The default stays open and
// jobs fail until the server is back.
TEST_F(CupsPrinterTest, DefaultWaitsForAServerThatIsAway)
{
    ASSERT_TRUE(TestServer::Stop());
    PrinterList printer;
    printer.SetPrinterIndex(-1);
    EXPECT_EQ(printer.Printers(), QStringList{u"PDF"_s});
    EXPECT_EQ(printer.PrinterIndex(), -1);
    EXPECT_FALSE(printer.IsPdfPrinter());
    printer.SetTitle(u"waiting"_s);
    EXPECT_THROW(printer.BeginDoc(), PlatformError);
    EXPECT_FALSE(printer.Printing());

    ASSERT_TRUE(TestServer::Start());
    printer.Refresh();
    EXPECT_EQ(printer.PrinterName(), u"capture"_s);
    EXPECT_FALSE(printer.IsPdfPrinter());
}

// Printing into a PDF file needs nothing from the server, not even its list.
TEST_F(CupsPrinterTest, ThePdfPrinterSelectedDirectlyPrintsWhileTheServerIsAway)
{
    ASSERT_TRUE(TestServer::Stop());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    PrinterList printer;
    printer.SelectPdfPrinter();
    printer.SetPdfOutput(folder.filePath(u"out.pdf"_s));
    EXPECT_TRUE(printer.IsPdfPrinter());
    printer.SetTitle(u"away"_s);
    printer.BeginDoc();
    printer.GetCanvas().SetFont(kCourier12);
    printer.GetCanvas().TextOut(0, 0, "away");
    printer.EndDoc();
    EXPECT_EQ(printer.LastPdfFile(), folder.filePath(u"out.pdf"_s));
    EXPECT_TRUE(QFileInfo(printer.LastPdfFile()).size() > 0);
    ASSERT_TRUE(TestServer::Start());
}

TEST_F(CupsPrinterTest, AbortSendsNothingAndAnOpenDocumentRefusesChanges)
{
    PrinterList printer;
    printer.SetTitle(u"aborted"_s);
    printer.BeginDoc();
    printer.GetCanvas().SetFont(kCourier12);
    printer.GetCanvas().TextOut(0, 0, "aborted");
    printer.NewPage();
    EXPECT_THROW(printer.BeginDoc(), PlatformError);
    EXPECT_THROW(printer.SetPrinterIndex(0), PlatformError);
    QPrinter other(QPrinter::HighResolution);
    other.setPrinterName(u"capture"_s);
    EXPECT_THROW(PrinterSetup(printer).Apply(other), PlatformError);
    EXPECT_TRUE(printer.Printing());
    printer.Abort();
    EXPECT_FALSE(printer.Printing());
    EXPECT_THROW(printer.EndDoc(), PlatformError);
    EXPECT_THROW(printer.GetCanvas(), PlatformError);
    QThread::msleep(300);
    EXPECT_TRUE(NewJobs().isEmpty());
}

TEST_F(CupsPrinterTest, SetupOptionsTravelWithTheJobsOfTheirPrinterOnly)
{
    ASSERT_TRUE(AddDriverQueue(u"duplex"_s));
    PrinterList printer;
    printer.SetPrinterIndex(IndexOf(printer.Printers(), u"duplex"_s));
    PrinterSetup dialog(printer);
    QPrinter &setup = dialog.Edit();
    EXPECT_EQ(setup.printerName(), u"duplex"_s);
    setup.setCopyCount(2);
    setup.setDuplex(QPrinter::DuplexLongSide);
    setup.setPageSize(QPageSize(QPageSize::A5));
    // Where the dialog keeps its further job options.
    setup.printEngine()->setProperty(QPrintEngine::PrintEnginePropertyKey(0xfe00),
                                     QStringList{u"MyOption"_s, u"Value"_s});
    dialog.Apply(setup);
    EXPECT_EQ(printer.PrinterName(), u"duplex"_s);
    EXPECT_EQ(dialog.Edit().copyCount(), 2) << "the dialog shows what was applied";

    PrintSheets(printer, u"with options"_s, {"x"});
    const CapturedJob job =
        WaitForJob(TestServer::Folder() + u"/jobs-duplex"_s, printer.LastJobId());
    ASSERT_TRUE(job.found);
    for (const QString &option :
         {u"sides=two-sided-long-edge"_s, u"media=A5"_s, u"MyOption=Value"_s})
        EXPECT_TRUE(job.options.contains(option))
            << option.toStdString() << " in " << job.options.toStdString();
    EXPECT_TRUE(PdfPageSize(job.pdf).startsWith(u"420 x 595"_s))
        << PdfPageSize(job.pdf).toStdString();

    printer.SetPrinterIndex(IndexOf(printer.Printers(), u"capture"_s));
    PrintSheets(printer, u"plain"_s, {"x"});
    const CapturedJob plain = WaitForJob(TestServer::JobFolder(), printer.LastJobId());
    ASSERT_TRUE(plain.found);
    EXPECT_TRUE(plain.options.startsWith(u"copies=1 "_s)) << plain.options.toStdString();
    for (const QString &option : {u"sides="_s, u"media="_s, u"MyOption"_s})
        EXPECT_FALSE(plain.options.contains(option))
            << option.toStdString() << " in " << plain.options.toStdString();
    EXPECT_TRUE(PdfPageSize(plain.pdf).startsWith(u"595 x 842"_s));

    // Confirmed after its printer has left the server.
    ASSERT_TRUE(AddDriverQueue(u"fleeting"_s));
    printer.Refresh();
    printer.SetPrinterIndex(IndexOf(printer.Printers(), u"fleeting"_s));
    QPrinter &fleeting = dialog.Edit();
    ASSERT_TRUE(TestServer::Admin(u"lpadmin"_s, {u"-x"_s, u"fleeting"_s}));
    EXPECT_THROW(dialog.Apply(fleeting), PlatformError);
    ASSERT_TRUE(TestServer::Admin(u"lpadmin"_s, {u"-x"_s, u"duplex"_s}));
}

// "Vlastnosti" once kept its choices until the next start, and only for the
// printer chosen last: each printer now keeps its own, stored beside the INI
// file, and they reach the job after a restart.
TEST_F(CupsPrinterTest, EachPrintersChoicesSurviveARestartAndReachTheJob)
{
    ASSERT_TRUE(AddDriverQueue(u"kept"_s));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = PrinterChoicesPath(folder.filePath(u"velotyp.ini"_s));
    const QString pdfOut = folder.filePath(u"out.pdf"_s);
    {
        PrinterList before;
        before.SetPrinterIndex(IndexOf(before.Printers(), u"kept"_s));
        PrinterSetup queueDialog(before);
        QPrinter &queue = queueDialog.Edit();
        queue.setCopyCount(2);
        queue.setPageSize(QPageSize(QPageSize::A5));
        queue.setPageOrientation(QPageLayout::Landscape);
        queueDialog.Apply(queue);

        before.SelectPdfPrinter();
        PrinterSetup pdfDialog(before);
        QPrinter &pdf = pdfDialog.Edit();
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setPageSize(QPageSize(QPageSize::A5));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdfDialog.Apply(pdf);
        QString error;
        ASSERT_TRUE(WritePrinterChoices(file, before.AllChoices(), &error)) << error.toStdString();
    }

    PrinterList after;
    after.SetAllChoices(ReadPrinterChoices(file));
    after.SetPdfOutput(pdfOut);
    after.SetPrinterIndex(IndexOf(after.Printers(), u"kept"_s));
    PrintSheets(after, u"kept choices"_s, {"x"});
    const CapturedJob job = WaitForJob(TestServer::Folder() + u"/jobs-kept"_s, after.LastJobId());
    ASSERT_TRUE(job.found);
    for (const QString &option : {u"copies=2"_s, u"media=A5"_s})
        EXPECT_TRUE(job.options.contains(option))
            << option.toStdString() << " in " << job.options.toStdString();
    // The queue's filters turn a landscape page onto the upright sheet.
    EXPECT_TRUE(PdfPageSize(job.pdf).contains(u"(A5)"_s)) << PdfPageSize(job.pdf).toStdString();

    after.SelectPdfPrinter();
    PrintSheets(after, u"kept pdf"_s, {"x"});
    EXPECT_TRUE(PdfPageSize(pdfOut).startsWith(u"595 x 420"_s))
        << PdfPageSize(pdfOut).toStdString();
    ASSERT_TRUE(TestServer::Admin(u"lpadmin"_s, {u"-x"_s, u"kept"_s}));
}

// A queue whose driver makes it a black-and-white printer, with the trays
// "Main", "Lower" and "Manual": the generic PDF driver made monochrome.
bool AddMonochromeQueue(const QString &name)
{
    QFile generic(u"/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd"_s);
    if (!generic.open(QIODevice::ReadOnly))
        return false;
    QByteArray ppd = generic.readAll();
    ppd.replace("*ColorDevice:\tTrue", "*ColorDevice:\tFalse");
    ppd.replace("*DefaultColorSpace: CMYK", "*DefaultColorSpace: Gray");
    ppd += "*OpenUI *InputSlot/Media Source: PickOne\n"
           "*OrderDependency: 20 AnySetup *InputSlot\n"
           "*DefaultInputSlot: Main\n"
           "*InputSlot Main/Main Tray: \"\"\n"
           "*InputSlot Lower/Lower Tray: \"\"\n"
           "*InputSlot Manual/Manual Feed: \"\"\n"
           "*CloseUI: *InputSlot\n";
    const QString path = TestServer::Folder() + u"/"_s + name + u".ppd"_s;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(ppd) != ppd.size())
        return false;
    out.close();
    const QString folder = TestServer::Folder() + u"/jobs-"_s + name;
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
    return TestServer::Admin(
        u"lpadmin"_s, {u"-p"_s, name, u"-E"_s, u"-v"_s, u"capture:"_s + folder, u"-P"_s, path});
}

// Pixels of a captured job's first page, rendered in colour, whose channels
// differ widely: ink of a colour rather than black or grey.
int ColouredPixels(const QString &pdf)
{
    const QString png = pdf + u"-page"_s;
    RunProgram(u"pdftoppm"_s, {u"-r"_s, u"20"_s, u"-png"_s, u"-singlefile"_s, pdf, png});
    const QImage page(png + u".png"_s);
    int coloured = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = page.pixel(x, y);
            const int high = std::max({qRed(p), qGreen(p), qBlue(p)});
            const int low = std::min({qRed(p), qGreen(p), qBlue(p)});
            coloured += high - low > 80;
        }
    return coloured;
}

// A queue that says it prints black only gets coloured dots black, and a tray
// the print file names only where the queue has it; a raw queue, which says
// nothing of colour or trays, keeps the colours and gets no tray.
TEST_F(CupsPrinterTest, AMonochromeQueueGetsBlackAndOnlyATrayItHas)
{
    if (!QFileInfo::exists(u"/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd"_s))
        GTEST_SKIP() << "the generic PDF driver (cups-filters) is missing";
    ASSERT_TRUE(AddMonochromeQueue(u"mono"_s));
    ASSERT_TRUE(AddDriverQueue(u"colourful"_s));
    PrinterList printer;
    struct Case {
        QString queue;
        QString folder;
        std::string tray;
        bool colour;
        QString sent; // the tray as the job carries it; empty: none
    };
    const QString server = TestServer::Folder();
    const Case cases[] = {
        {u"mono"_s, server + u"/jobs-mono"_s, "bottom", false, u"bottom"_s},
        {u"mono"_s, server + u"/jobs-mono"_s, "envelope", false, QString()},
        {u"colourful"_s, server + u"/jobs-colourful"_s, "bottom", true, QString()},
        {u"capture"_s, TestServer::JobFolder(), "bottom", true, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.queue.toStdString() + " " + c.tray);
        printer.SetPrinterIndex(IndexOf(printer.Printers(), c.queue));
        EXPECT_EQ(printer.PrintsColour(), c.colour);
        printer.SetTitle(u"inks"_s);
        printer.BeginDoc();
        printer.SetJobOption("media-source", c.tray);
        DotImage dots;
        dots.width = 8;
        dots.height = 8;
        dots.bits.assign(8, 0xff);
        dots.ink = 0x009FE3;
        printer.GetCanvas().DrawDots(QRect(600, 600, 1200, 1200), dots);
        printer.EndDoc();
        const CapturedJob job = WaitForJob(c.folder, printer.LastJobId());
        ASSERT_TRUE(job.found);
        EXPECT_EQ(ColouredPixels(job.pdf) > 0, c.colour);
        // The queue's own default tray may travel as its option; the file's never.
        const bool named =
            job.options.contains(u"media-source="_s) || job.options.contains(u"InputSlot=Lower"_s);
        if (c.sent.isEmpty()) {
            EXPECT_FALSE(named) << job.options.toStdString();
        } else {
            EXPECT_TRUE(job.options.contains(u"media-source="_s + c.sent)
                        || job.options.contains(u"InputSlot=Lower"_s))
                << job.options.toStdString();
        }
    }
}

TEST_F(CupsPrinterTest, ChoosingPdfOutputInTheDialogSelectsThePdfPrinter)
{
    QTemporaryDir folder;
    PrinterList printer;
    printer.SetPdfOutput(folder.filePath(u"out.pdf"_s));
    PrinterSetup dialog(printer);
    QPrinter &setup = dialog.Edit();
    setup.setOutputFormat(QPrinter::PdfFormat);
    setup.setPageOrientation(QPageLayout::Landscape);
    dialog.Apply(setup);
    EXPECT_TRUE(printer.IsPdfPrinter());
    PrintSheets(printer, u"landscape"_s, {"x"});
    EXPECT_TRUE(PdfPageSize(folder.filePath(u"out.pdf"_s)).startsWith(u"842 x 595"_s))
        << PdfPageSize(folder.filePath(u"out.pdf"_s)).toStdString();
    EXPECT_TRUE(NewJobs().isEmpty());
}

} // namespace

int main(int argc, char **argv) { return RunOnTestServer(argc, argv); }
