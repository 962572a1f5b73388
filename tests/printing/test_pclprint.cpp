// PCL files through velotyp-print into PDF files: a hand-written invoice in
// PC-852 whose text pdftotext reads back exactly and whose rules lie where
// the file puts them, and the raster pages of Ghostscript's laser printer
// drivers printed at their source's scale, with a bar code that scans.

#include "pageimages.h"
#include "printingsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QString Program() { return QStringLiteral(VELOTYP_PRINT_EXE); }

constexpr double kMmPerInch = 25.4;
constexpr int kRenderDpi = 600;
// The built-in PDF printer prints inside margins of 1/6 inch (12 points) as
// an office printer does; the page's positions count from their corner.
constexpr double kOriginMm = 12 * kMmPerInch / 72;

int Px(double mm) { return int(mm / kMmPerInch * kRenderDpi); }
double Mm(int px) { return px * kMmPerInch / kRenderDpi; }

class PclPrintTest : public ::testing::Test {
protected:
    QString Path(const QString &name) const { return dir_.filePath(name); }
    void WriteFile(const QString &name, const QByteArray &contents) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    void PrintPdf(const QString &system, const QString &file, const QString &out) const
    {
        WriteFile(u"test.ini"_s, (u"[System]\nOffsetX=0\nOffsetY=0\n"_s + system).toUtf8());
        const CommandResult result = RunProgram(
            Program(), {u"--ini"_s, Path(u"test.ini"_s), u"--pdf"_s, Path(out), Path(file)});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    }
    std::optional<Gray> Render(const QString &pdf, int dpi) const
    {
        const CommandResult r =
            RunProgram(u"pdftoppm"_s, {u"-r"_s, QString::number(dpi), u"-gray"_s, u"-f"_s, u"1"_s,
                                       u"-l"_s, u"1"_s, u"-singlefile"_s, pdf, Path(u"page"_s)});
        if (r.exitCode != 0)
            return std::nullopt;
        return ReadPgm(Path(u"page.pgm"_s));
    }
    void ExpectTheSourcePage(const QString &zbarimg, const QString &code);
    QTemporaryDir dir_;
};

// The invoice: a box of rules in dots (top 2 in, bottom 4 in, sides at 0.5
// and 6.48 in, 6 dots thick), a rule in decipoints at 3 in, 0.05 in thick, a
// shaded heading band, and Slovak text in PC-852 in fixed and proportional
// faces placed by dots, rows and columns.
const QByteArray kInvoice = "\x1b%-12345X@PJL JOB NAME=\"FAKTURA\"\r\n@PJL ENTER LANGUAGE=PCL\r\n"
                            "\x1b"
                            "E\x1b&l26a0O\x1b(17U\x1b(s0p10h12v0s3b3T"
                            "\x1b*p150x0YFAKT\xe9RA \x9f. 2024/17\x1b(s0B"
                            "\x1b*p150x100YOdberate\x96: J\xa0n Nov\xa0k, \xa6ilina"
                            // The box and its heading band.
                            "\x1b*p150x450Y\x1b*c1800a6b0P\x1b*p150x1050Y\x1b*c0P"
                            "\x1b*p150x450Y\x1b*c6a606b0P\x1b*p1944x450Y\x1b*c0P"
                            "\x1b*p156x456Y\x1b*c1788a60b20g2P"
                            "\x1b*p180x500YPolo\xa7ka\x1b&a30CMno\xa7stvo\x1b&a50CCena Sk"
                            "\x1b*p180x620YSt\x93l\x1b&a30C2\x1b&a50C1 234,50"
                            "\x1b(s1p12v0s0b4148T\x1b*p180x680YStoli\x9f"
                            "ka\x1b(s0p10h12v0s0b3T\x1b&a30C4\x1b&a50C560,00"
                            "\x1b*p150x750Y\x1b*c4320h36V\x1b*c0P"
                            "\x1b*p180x1000Y\x1b(s3BSpolu: 1 794,50 Sk\x1b(s0B"
                            "\x0c\x1b"
                            "E\x1b%-12345X";

TEST_F(PclPrintTest, AnInvoiceInPc852PrintsItsTextExactlyAndItsRulesInPlace)
{
    WriteFile(u"INVOICE.PRN"_s, kInvoice);
    for (const char *stretch : {"0", "1"}) {
        SCOPED_TRACE(stretch[0] == '0' ? "font mode" : "graphic mode");
        PrintPdf(u"Escp=2\nCodepage=895\nStretch=%1\n"_s.arg(QLatin1StringView(stretch)),
                 u"INVOICE.PRN"_s, u"invoice.pdf"_s);
        const QString pdf = Path(u"invoice.pdf"_s);
        ASSERT_EQ(PdfPages(pdf), 1);
        const QString text = PdfText(pdf, 1);
        const QStringList expected = {
            u"FAKTÚRA č. 2024/17"_s,
            u"Odberateľ: Ján Novák, Žilina"_s,
            u"Položka"_s,
            u"Množstvo"_s,
            u"Cena Sk"_s,
            u"Stôl"_s,
            u"1 234,50"_s,
            u"Stolička"_s,
            u"560,00"_s,
            u"Spolu: 1 794,50 Sk"_s,
        };
        QString all;
        for (const QString &line : expected) {
            EXPECT_TRUE(text.contains(line)) << line.toStdString() << " in " << text.toStdString();
            all += line;
        }
        // Nothing else: the two quantities and no byte of a command.
        QString rest = text;
        for (const QString &line : expected)
            rest.replace(rest.indexOf(line), line.size(), QString());
        EXPECT_EQ(rest.simplified(), u"2 4"_s) << text.toStdString();

        const std::optional<Gray> page = Render(pdf, kRenderDpi);
        ASSERT_TRUE(page);
        struct Rule {
            const char *name;
            bool horizontal;
            double along; // mm: where the rule is crossed
            double first; // mm: its expected edges from the page's origin
            double last;
        };
        const Rule rules[] = {
            {"top of the box", true, 100, 50.8, 51.308},
            {"bottom of the box", true, 100, 101.6, 102.108},
            {"rule in decipoints", true, 100, 76.2, 77.47},
            {"left side", false, 90, 12.7, 13.208},
            {"right side", false, 90, 164.592, 165.1},
        };
        for (const Rule &rule : rules) {
            SCOPED_TRACE(rule.name);
            // Crossed where no text or band lies, looking 2 mm around it.
            const double first = kOriginMm + rule.first;
            const double last = kOriginMm + rule.last;
            const auto runs = DarkRuns(*page, !rule.horizontal, Px(kOriginMm + rule.along),
                                       Px(first - 2), Px(last + 2));
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_NEAR(Mm(runs[0].first), first, 0.2);
            EXPECT_NEAR(Mm(runs[0].second + 1), last, 0.2);
        }
    }
}

// An A4 page of PostScript: a filled square of one inch and the bar code,
// each module 1/100 inch wide.
QByteArray PostScriptPage(const QByteArray &modules)
{
    QByteArray ps = "%!PS\n<< /PageSize [595 842] >> setpagedevice\n0 setgray\n"
                    "72 72 72 72 rectfill\n";
    for (qsizetype i = 0; i < modules.size(); ++i)
        if (modules[i] == '1')
            ps += QByteArray::number(144 + 0.72 * double(i), 'f', 2) + " 400 0.72 72 rectfill\n";
    return ps + "showpage\n";
}

// Prints the laser printer file PAGE.PRN, found by detection, and checks
// the page of PostScriptPage: one sheet, the square one inch across and down
// (300 pixels within a dot of the driver's resolution, wherever the page's
// offsets put it) and the bar code scanning as code.
void PclPrintTest::ExpectTheSourcePage(const QString &zbarimg, const QString &code)
{
    PrintPdf(u"Escp=2\n"_s, u"PAGE.PRN"_s, u"page.pdf"_s);
    EXPECT_EQ(PdfPages(Path(u"page.pdf"_s)), 1);
    const std::optional<Gray> page = Render(Path(u"page.pdf"_s), 300);
    ASSERT_TRUE(page);
    const int middleY = (842 - 108) * 300 / 72;
    const auto across = DarkRuns(*page, true, middleY, 0, 900);
    ASSERT_FALSE(across.empty());
    EXPECT_NEAR(across[0].second - across[0].first + 1, 300, 4);
    const int middleX = (across[0].first + across[0].second) / 2;
    const auto down = DarkRuns(*page, false, middleX, page->height / 2, page->height);
    ASSERT_FALSE(down.empty());
    EXPECT_NEAR(down[0].second - down[0].first + 1, 300, 4);
    RunProgram(u"pdftoppm"_s, {u"-r"_s, u"300"_s, u"-gray"_s, u"-png"_s, u"-singlefile"_s,
                               Path(u"page.pdf"_s), Path(u"code"_s)});
    const CommandResult scan = RunProgram(zbarimg, {u"--quiet"_s, u"--raw"_s, Path(u"code.png"_s)});
    EXPECT_EQ(scan.exitCode, 0) << scan.err.toStdString();
    EXPECT_EQ(scan.out.trimmed(), code);
}

TEST_F(PclPrintTest, ALandscapePageRunsUpTheSheet)
{
    // One long line and a rule along it, on a landscape page: on the
    // upright sheet both run from the bottom upward near the left edge.
    WriteFile(u"WIDE.PRN"_s, "\x1b"
                             "E\x1b&l1O"
                                 + QByteArray(100, 'W')
                                 + "\r\n\x1b*p0x200Y\x1b*c3000a12b0P\x0c\x1b"
                                   "E");
    for (const char *stretch : {"0", "1"}) {
        SCOPED_TRACE(stretch[0] == '0' ? "font mode" : "graphic mode");
        PrintPdf(u"Escp=2\nStretch=%1\n"_s.arg(QLatin1StringView(stretch)), u"WIDE.PRN"_s,
                 u"wide.pdf"_s);
        EXPECT_TRUE(PdfText(Path(u"wide.pdf"_s), 1).contains(QString(100, u'W')));
        const std::optional<Gray> page = Render(Path(u"wide.pdf"_s), kRenderDpi);
        ASSERT_TRUE(page);
        int left = page->width, right = -1, top = page->height, bottom = -1;
        for (int y = 0; y < page->height; ++y)
            for (int x = 0; x < page->width; ++x)
                if (page->Dark(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0) << "nothing drawn";
        // The rule is 10 inches long: upright it could not fit across A4.
        EXPECT_GT(Mm(bottom - top), 250.0);
        EXPECT_LT(Mm(right - left), 40.0);
        EXPECT_LT(Mm(left), 40.0);
    }
}

// The reversed orientations: the page turned half round from portrait and
// from landscape. A rule drawn near the page's top left corner lands near
// the sheet's bottom right (portrait) or runs down its right edge
// (landscape).
TEST_F(PclPrintTest, ReversedPagesLieTurnedHalfRound)
{
    struct Case {
        const char *name;
        const char *orientation;
        int ruleDots; // long side of the rule, at 300 dots an inch
        bool alongTheSheet;
    };
    const Case cases[] = {
        {"reversed portrait", "2", 1500, false},
        {"reversed landscape", "3", 3000, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(u"TURNED.PRN"_s, QByteArray("\x1b"
                                              "E\x1b&l")
                                       + c.orientation + "O" + QByteArray(40, 'W')
                                       + "\r\n\x1b*p0x200Y\x1b*c" + QByteArray::number(c.ruleDots)
                                       + "a12b0P\x0c\x1b"
                                         "E");
        PrintPdf(u"Escp=2\nStretch=0\n"_s, u"TURNED.PRN"_s, u"turned.pdf"_s);
        EXPECT_TRUE(PdfText(Path(u"turned.pdf"_s), 1).contains(QString(40, u'W')));
        const std::optional<Gray> page = Render(Path(u"turned.pdf"_s), kRenderDpi);
        ASSERT_TRUE(page);
        int left = page->width, right = -1, top = page->height, bottom = -1;
        for (int y = 0; y < page->height; ++y)
            for (int x = 0; x < page->width; ++x)
                if (page->Dark(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0) << "nothing drawn";
        const double ruleMm = c.ruleDots * kMmPerInch / 300;
        if (c.alongTheSheet) {
            EXPECT_NEAR(Mm(bottom - top), ruleMm, 2.0);
            EXPECT_LT(Mm(right - left), 40.0);
        } else {
            EXPECT_NEAR(Mm(right - left), ruleMm, 2.0);
            EXPECT_LT(Mm(bottom - top), 40.0);
            EXPECT_LT(Mm(page->height - bottom), 40.0) << "the page's top lies at the bottom";
        }
        EXPECT_LT(Mm(page->width - right), 40.0) << "the page's left lies at the right";
    }
}

TEST_F(PclPrintTest, GhostscriptLaserPagesPrintAtTheirScaleWithABarCodeThatScans)
{
    const QString gs = QStandardPaths::findExecutable(u"gs"_s);
    const QString zbarimg = QStandardPaths::findExecutable(u"zbarimg"_s);
    if (gs.isEmpty() || zbarimg.isEmpty())
        GTEST_SKIP() << "Ghostscript or zbarimg (zbar-tools) is missing";
    const QString devices = RunProgram(gs, {u"-h"_s}).out;
    char check = 0;
    const QByteArray modules = Ean13Modules("858000112233", &check);
    WriteFile(u"page.ps"_s, PostScriptPage(modules));
    int printed = 0;
    for (const QString &device :
         {u"ljet4"_s, u"laserjet"_s, u"ljetplus"_s, u"ljet2p"_s, u"ljet3"_s}) {
        if (!devices.contains(u' ' + device + u' ') && !devices.contains(u' ' + device + u'\n'))
            continue;
        SCOPED_TRACE(device.toStdString());
        const CommandResult made =
            RunProgram(gs, {u"-q"_s, u"-dNOPAUSE"_s, u"-dBATCH"_s, u"-dSAFER"_s,
                            u"-sPAPERSIZE=a4"_s, u"-sDEVICE="_s + device,
                            u"-sOutputFile="_s + Path(u"PAGE.PRN"_s), Path(u"page.ps"_s)});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        ExpectTheSourcePage(zbarimg, u"858000112233"_s + QChar::fromLatin1(check));
        ++printed;
    }
    if (printed == 0)
        GTEST_SKIP() << "Ghostscript has none of the laser printer devices";
}

// CUPS's own HP laser driver: the sample driver's LaserJet PPD made with
// ppdc, the page rendered to CUPS raster by cupsfilter and turned into PCL
// by rastertohp, as a queue of that printer would send it.
TEST_F(PclPrintTest, CupsHpLaserDriverPagesPrintAtTheirScaleWithABarCodeThatScans)
{
    const QString ppdc = QStandardPaths::findExecutable(u"ppdc"_s);
    const QString cupsfilter =
        QStandardPaths::findExecutable(u"cupsfilter"_s, {u"/usr/sbin"_s, u"/usr/bin"_s});
    const QString rastertohp = u"/usr/lib/cups/filter/rastertohp"_s;
    const QString drivers = u"/usr/share/cups/drv/sample.drv"_s;
    const QString zbarimg = QStandardPaths::findExecutable(u"zbarimg"_s);
    if (ppdc.isEmpty() || cupsfilter.isEmpty() || !QFile::exists(rastertohp)
        || !QFile::exists(drivers) || zbarimg.isEmpty())
        GTEST_SKIP() << "ppdc, cupsfilter, rastertohp, CUPS's sample drivers or zbarimg is missing";
    ASSERT_EQ(RunProgram(ppdc, {u"-d"_s, Path(u"ppd"_s), drivers}).exitCode, 0);
    const QString ppd = Path(u"ppd/laserjet.ppd"_s);
    ASSERT_TRUE(QFile::exists(ppd));
    char check = 0;
    const QByteArray modules = Ean13Modules("858000112233", &check);
    WriteFile(u"page.ps"_s, PostScriptPage(modules));
    const CommandResult raster =
        RunProgram(u"sh"_s, {u"-c"_s,
                             u"\"$0\" -p \"$1\" -m application/vnd.cups-raster"
                             u" -i application/postscript -o PageSize=A4 \"$2\" > \"$3\""_s,
                             cupsfilter, ppd, Path(u"page.ps"_s), Path(u"page.ras"_s)});
    if (raster.exitCode != 0)
        GTEST_SKIP() << "cupsfilter could not make CUPS raster: " << raster.err.toStdString();
    const CommandResult pcl = RunProgram(
        u"sh"_s, {u"-c"_s, u"PPD=\"$1\" \"$0\" 1 user page 1 PageSize=A4 \"$2\" > \"$3\""_s,
                  rastertohp, ppd, Path(u"page.ras"_s), Path(u"PAGE.PRN"_s)});
    ASSERT_EQ(pcl.exitCode, 0) << pcl.err.toStdString();
    ExpectTheSourcePage(zbarimg, u"858000112233"_s + QChar::fromLatin1(check));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
