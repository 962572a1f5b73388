// ESC/P files as real producers write them: Ghostscript's 9-pin, 24-pin and
// ESC/P2 printer devices print one page, and velotyp-print's PDF of it is
// held against the same page rasterised by Ghostscript at the device's own
// resolution. One sheet; the shapes at the source's size and place, with
// the printer's origin as the only shift; solid areas solid; a bar code that
// scans.

#include "pageimages.h"
#include "printingsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QString Program() { return QStringLiteral(VELOTYP_PRINT_EXE); }

constexpr double kMmPerInch = 25.4;
constexpr int kRenderDpi = 600;
// How far a shape may lie from where the source puts it, and how much a
// length may differ from the source's.
constexpr double kPlaceMm = 0.3;
constexpr double kScale = 0.005;

// The page: a one-inch square at the top left, an EAN-13 code of 1/50 inch
// modules to its right, a rule 6 inches long and 3 points thick low on the
// page and a vertical rule at the right, each alone in its part of the page.
QByteArray PostScriptPage(const QByteArray &modules)
{
    QByteArray ps = "%!PS\n<< /PageSize [595 842] >> setpagedevice\n0 setgray\n"
                    "72 648 72 72 rectfill\n"
                    "72 200 432 3 rectfill\n"
                    "500 300 3 300 rectfill\n";
    for (qsizetype i = 0; i < modules.size(); ++i)
        if (modules[i] == '1')
            ps += QByteArray::number(230 + 1.44 * double(i), 'f', 2) + " 612 1.44 72 rectfill\n";
    return ps + "showpage\n";
}

// A page image with its resolution across and down, measured in inches.
struct Page {
    Gray gray;
    double dpiX = 0;
    double dpiY = 0;

    QRect Area(double left, double top, double right, double bottom) const
    {
        return QRect(QPoint(int(left * dpiX), int(top * dpiY)),
                     QPoint(int(right * dpiX) - 1, int(bottom * dpiY) - 1));
    }
    // A box of dark pixels in inches: left, top, right and bottom edges.
    struct Box {
        double left = 0, top = 0, right = 0, bottom = 0;
        bool found = false;
    };
    Box Dark(double left, double top, double right, double bottom) const
    {
        const QRect box = DarkBox(gray, Area(left, top, right, bottom));
        if (box.isEmpty())
            return {};
        return {box.left() / dpiX, box.top() / dpiY, (box.right() + 1) / dpiX,
                (box.bottom() + 1) / dpiY, true};
    }
};

struct Producer {
    const char *device;
    double dpiX;
    double dpiY;
};

// The devices and the resolutions Ghostscript gives them.
const Producer kProducers[] = {
    {"epson", 240, 72},     // 9 pins, 8-dot images 1/72 inch apart
    {"eps9mid", 240, 216},  // 9 pins, rows interleaved by 1/216 inch feeds
    {"eps9high", 240, 216}, //
    {"epsonc", 180, 180},   // colour passes
    {"lq850", 360, 360},    // 24 pins
    {"necp6", 360, 360},    // 24 pins with NEC's line spacing
    {"st800", 360, 360},    // ESC/P2 raster
    {"stcolor", 360, 360},  // ESC/P2 colour raster
};

class EscpProducerTest : public ::testing::Test {
protected:
    QString Path(const QString &name) const { return dir_.filePath(name); }

    bool Run(const QString &program, const QStringList &arguments) const
    {
        const CommandResult r = RunProgram(program, arguments);
        EXPECT_EQ(r.exitCode, 0) << program.toStdString() << ": " << r.err.toStdString();
        return r.exitCode == 0;
    }

    std::optional<Page> Raster(const QStringList &arguments, double dpiX, double dpiY) const
    {
        QFile::remove(Path(u"page.pgm"_s));
        if (!Run(arguments[0], arguments.mid(1)))
            return std::nullopt;
        std::optional<Gray> gray = ReadPgm(Path(u"page.pgm"_s));
        if (!gray)
            return std::nullopt;
        return Page{*gray, dpiX, dpiY};
    }

    void SetUp() override
    {
        gs_ = QStandardPaths::findExecutable(u"gs"_s);
        zbarimg_ = QStandardPaths::findExecutable(u"zbarimg"_s);
        char check = 0;
        const QByteArray modules = Ean13Modules("858000112233", &check);
        code_ = u"858000112233"_s + QChar::fromLatin1(check);
        QFile page(Path(u"page.ps"_s));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(PostScriptPage(modules));
        QFile ini(Path(u"test.ini"_s));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[System]\nEscp=2\n");
    }

    // pins: the EscpPins choice, 0 to leave it to the reader.
    void ExpectTheSource(double dpiX, double dpiY, int pins = 0);

    QTemporaryDir dir_;
    QString gs_;
    QString zbarimg_;
    QString code_;
};

// Prints PAGE.PRN and holds its PDF against page.ps rasterised at dpiX by
// dpiY, as described at the top.
void EscpProducerTest::ExpectTheSource(double dpiX, double dpiY, int pins)
{
    const std::optional<Page> source =
        Raster({gs_, u"-q"_s, u"-dNOPAUSE"_s, u"-dBATCH"_s, u"-dSAFER"_s, u"-sPAPERSIZE=a4"_s,
                u"-sDEVICE=pgmraw"_s, u"-r%1x%2"_s.arg(dpiX).arg(dpiY),
                u"-sOutputFile="_s + Path(u"page.pgm"_s), Path(u"page.ps"_s)},
               dpiX, dpiY);
    ASSERT_TRUE(source);
    ASSERT_TRUE(
        Run(Program(), {u"--ini"_s, Path(u"test.ini"_s), u"--escppins"_s, QString::number(pins),
                        u"--pdf"_s, Path(u"page.pdf"_s), Path(u"PAGE.PRN"_s)}));
    EXPECT_EQ(PdfPages(Path(u"page.pdf"_s)), 1);
    const std::optional<Page> printout =
        Raster({u"pdftoppm"_s, u"-r"_s, QString::number(kRenderDpi), u"-gray"_s, u"-f"_s, u"1"_s,
                u"-l"_s, u"1"_s, u"-singlefile"_s, Path(u"page.pdf"_s), Path(u"page"_s)},
               kRenderDpi, kRenderDpi);
    ASSERT_TRUE(printout);

    // The square finds the printer's origin: every other shape must lie
    // where the source puts it from there.
    const Page::Box square = source->Dark(0.5, 1, 2.5, 3.2);
    const Page::Box printedSquare = printout->Dark(0, 0, 2.9, 3.5);
    ASSERT_TRUE(square.found && printedSquare.found);
    const double dx = printedSquare.left - square.left;
    const double dy = printedSquare.top - square.top;
    // A driver may put an edge one of its dots away from where the
    // source rasterised at its resolution has it; at 72 rows an inch
    // that is more than the 0.3 mm.
    const double placeX = std::max(kPlaceMm, kMmPerInch / dpiX + 0.05);
    const double placeY = std::max(kPlaceMm, kMmPerInch / dpiY + 0.05);
    const auto expectX = [&](double printedInch, double sourceInch, const char *what) {
        EXPECT_NEAR(printedInch * kMmPerInch, sourceInch * kMmPerInch, placeX) << what;
    };
    const auto expectY = [&](double printedInch, double sourceInch, const char *what) {
        EXPECT_NEAR(printedInch * kMmPerInch, sourceInch * kMmPerInch, placeY) << what;
    };
    expectX(printedSquare.right - dx, square.right, "square's right edge");
    expectY(printedSquare.bottom - dy, square.bottom, "square's bottom edge");
    const double inset = 0.02;
    EXPECT_GT(DarkShare(printout->gray,
                        printout->Area(printedSquare.left + inset, printedSquare.top + inset,
                                       printedSquare.right - inset, printedSquare.bottom - inset)),
              0.99)
        << "the square is not solid";

    const Page::Box rule = source->Dark(0.5, 8.5, 7.5, 9.2);
    const Page::Box printedRule = printout->Dark(0.5 + dx, 8.5 + dy, 7.5 + dx, 9.2 + dy);
    ASSERT_TRUE(rule.found && printedRule.found)
        << "source " << rule.found << " printed " << printedRule.found << " shift " << dx << ","
        << dy;
    expectX(printedRule.left - dx, rule.left, "rule's left end");
    expectY(printedRule.top - dy, rule.top, "rule's top edge");
    const double ruleLength = rule.right - rule.left;
    EXPECT_NEAR((printedRule.right - printedRule.left) / ruleLength, 1.0, kScale)
        << "the rule's length";

    const Page::Box upright = source->Dark(6.5, 3.5, 7.5, 8.4);
    const Page::Box printedUpright = printout->Dark(6.5 + dx, 3.5 + dy, 7.5 + dx, 8.4 + dy);
    ASSERT_TRUE(upright.found && printedUpright.found)
        << "source " << upright.found << " printed " << printedUpright.found;
    expectX(printedUpright.left - dx, upright.left, "vertical rule's left edge");
    expectY(printedUpright.top - dy, upright.top, "vertical rule's top end");
    EXPECT_NEAR((printedUpright.bottom - printedUpright.top) / (upright.bottom - upright.top), 1.0,
                kScale)
        << "the vertical rule's length";

    // Below 180 columns an inch a module of 1/50 inch is one or two dots
    // wide: the driver itself cannot draw the code so that it scans.
    if (dpiX < 180)
        return;
    ASSERT_TRUE(Run(u"pdftoppm"_s, {u"-r"_s, u"300"_s, u"-gray"_s, u"-png"_s, u"-singlefile"_s,
                                    Path(u"page.pdf"_s), Path(u"code"_s)}));
    const CommandResult scan =
        RunProgram(zbarimg_, {u"--quiet"_s, u"--raw"_s, Path(u"code.png"_s)});
    EXPECT_EQ(scan.exitCode, 0) << scan.err.toStdString();
    EXPECT_EQ(scan.out.trimmed(), code_);
}

TEST_F(EscpProducerTest, GhostscriptPrinterDevicesPrintAsTheirSource)
{
    if (gs_.isEmpty() || zbarimg_.isEmpty())
        GTEST_SKIP() << "Ghostscript or zbarimg (zbar-tools) is missing";
    const QString devices = RunProgram(gs_, {u"-h"_s}).out;
    int printed = 0;
    for (const Producer &p : kProducers) {
        const QString device = QString::fromLatin1(p.device);
        if (!devices.contains(u' ' + device + u' ') && !devices.contains(u' ' + device + u'\n'))
            continue;
        SCOPED_TRACE(p.device);
        ASSERT_TRUE(Run(gs_, {u"-q"_s, u"-dNOPAUSE"_s, u"-dBATCH"_s, u"-dSAFER"_s,
                              u"-sPAPERSIZE=a4"_s, u"-sDEVICE="_s + device,
                              u"-sOutputFile="_s + Path(u"PAGE.PRN"_s), Path(u"page.ps"_s)}));
        ExpectTheSource(p.dpiX, p.dpiY);
        ++printed;
    }
    if (printed == 0)
        GTEST_SKIP() << "Ghostscript has none of the dot-matrix printer devices";
}

// CUPS's own dot-matrix driver at each resolution its sample 9-pin and
// 24-pin printers offer: the page rendered to CUPS raster by cupsfilter and
// turned into ESC/P by rastertoepson, as a queue of that printer sends it.
TEST_F(EscpProducerTest, CupsDotMatrixDriverPagesPrintAsTheirSource)
{
    const QString ppdc = QStandardPaths::findExecutable(u"ppdc"_s);
    const QString cupsfilter =
        QStandardPaths::findExecutable(u"cupsfilter"_s, {u"/usr/sbin"_s, u"/usr/bin"_s});
    const QString rastertoepson = u"/usr/lib/cups/filter/rastertoepson"_s;
    const QString drivers = u"/usr/share/cups/drv/sample.drv"_s;
    if (gs_.isEmpty() || zbarimg_.isEmpty() || ppdc.isEmpty() || cupsfilter.isEmpty()
        || !QFile::exists(rastertoepson) || !QFile::exists(drivers))
        GTEST_SKIP() << "Ghostscript, zbarimg, ppdc, cupsfilter, rastertoepson or CUPS's sample "
                        "drivers is missing";
    ASSERT_TRUE(Run(ppdc, {u"-d"_s, Path(u"ppd"_s), drivers}));
    const struct {
        const char *ppd;
        const char *resolution;
        double dpiX;
        double dpiY;
        // At 60 dpi the 24-pin driver writes exactly what the 9-pin one
        // does at 60 by 72 (8-dot images, bands of ESC 3 24): only the
        // printer's choice in the settings tells them apart.
        int pins;
    } drivers_[] = {
        {"epson9.ppd", "60x72dpi", 60, 72, 0},   {"epson9.ppd", "120x72dpi", 120, 72, 0},
        {"epson9.ppd", "240x72dpi", 240, 72, 0}, {"epson24.ppd", "60dpi", 60, 60, 24},
        {"epson24.ppd", "180dpi", 180, 180, 0},  {"epson24.ppd", "360x180dpi", 360, 180, 0},
        {"epson24.ppd", "360dpi", 360, 360, 0},
    };
    for (const auto &d : drivers_) {
        SCOPED_TRACE(std::string(d.ppd) + " " + d.resolution);
        const QString ppd = Path(u"ppd/"_s + QLatin1StringView(d.ppd));
        const QString options = u"PageSize=A4 Resolution="_s + QLatin1StringView(d.resolution);
        const CommandResult raster =
            RunProgram(u"sh"_s, {u"-c"_s,
                                 u"\"$0\" -p \"$1\" -m application/vnd.cups-raster"
                                 u" -i application/postscript -o PageSize=A4 -o Resolution=\"$4\""
                                 u" \"$2\" > \"$3\""_s,
                                 cupsfilter, ppd, Path(u"page.ps"_s), Path(u"page.ras"_s),
                                 QLatin1StringView(d.resolution)});
        if (raster.exitCode != 0)
            GTEST_SKIP() << "cupsfilter could not make CUPS raster: " << raster.err.toStdString();
        const CommandResult escp = RunProgram(
            u"sh"_s, {u"-c"_s, u"PPD=\"$1\" \"$0\" 1 user page 1 \"$4\" \"$2\" > \"$3\""_s,
                      rastertoepson, ppd, Path(u"page.ras"_s), Path(u"PAGE.PRN"_s), options});
        ASSERT_EQ(escp.exitCode, 0) << escp.err.toStdString();
        ExpectTheSource(d.dpiX, d.dpiY, d.pins);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
