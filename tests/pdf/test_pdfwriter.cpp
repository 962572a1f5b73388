// The PDF writer against Qt's own PDF engine: print files drawn by the engine
// through both give the same pages in Poppler (pixel by pixel, small
// tolerance), Ghostscript and MuPDF; the writer's files pass qpdf's check and
// give their text back as Unicode in every code page.

#include "codepages/codepage.h"
#include "engine/pixels.h"
#include "engine/printdoc.h"

#include "codepages/cp852.h"
#include "paint/paintercanvas.h"
#include "pdf/pdfwriter.h"
#include "pdfcanvasdevice.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kDpi = 150; // the sheet's device pixels are the rendering's pixels

struct Output {
    int exitCode = -1;
    QByteArray out;
};

Output RunTool(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    Output o;
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
        o.exitCode = process.exitCode();
    o.out = process.readAllStandardOutput() + process.readAllStandardError();
    return o;
}

// The bytes of a file in code page codePage whose text reads as text: each
// character becomes the byte the engine translates into its code page 852
// byte.
std::string Encode(const QString &text, int codePage)
{
    const uint8_t *table = TableTo852(CodePage(codePage));
    std::string bytes;
    for (QChar ch : text) {
        int found = -1;
        for (int b = 255; b >= 0 && found < 0; --b) {
            const uint8_t in852 = table[b];
            if (Cp852ToUnicode(in852) == ch.unicode())
                found = b;
        }
        bytes += char(found < 0 ? '?' : found);
    }
    return bytes;
}

struct Job {
    std::vector<std::string> lines;
    int codePage = 852;
    int stretch = 0;
    int lineSize = 80;
    std::string face = "Courier New";
    bool rightEdge = false; // text starting past the sheet's edge is left out
};

// Draws the job's lines through the engine onto a document of either writer.
template <typename Device>
QString Draw(Device &device, const Job &job)
{
    if (!device.Begin())
        return device.ErrorString();
    TxtDoc doc;
    for (FontSlot &slot : doc.slots) {
        slot.face = job.face;
        slot.size = 12;
    }
    doc.slots[6].size = 24;
    doc.codePage = CodePage(job.codePage);
    doc.stretch = job.stretch;
    doc.lineSize = job.lineSize;
    doc.offsetX = 10;
    doc.offsetY = 10;
    doc.BeginDraw(&device.GetCanvas());
    doc.pageHeight = device.PageHeight();
    doc.pageWidth = job.rightEdge ? device.PageWidth() : 0;
    for (const std::string &line : job.lines) {
        doc.line = line;
        doc.RenderLine();
        doc.NextLine(0);
    }
    return device.End() ? QString() : device.ErrorString();
}

// Page 1 rendered in grey at kDpi by a PDF renderer.
QImage Render(const QString &renderer, const QString &pdf)
{
    const QString out = pdf + u'-' + renderer;
    Output o;
    if (renderer == u"poppler")
        o = RunTool(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-gray"),
                     QStringLiteral("-singlefile"), pdf, out});
    else if (renderer == u"ghostscript")
        o = RunTool(QStringLiteral("gs"),
                    {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                     QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pgmraw"),
                     QStringLiteral("-r%1").arg(kDpi), QStringLiteral("-dTextAlphaBits=4"),
                     QStringLiteral("-dFirstPage=1"), QStringLiteral("-dLastPage=1"),
                     QStringLiteral("-sOutputFile=") + out + QStringLiteral(".pgm"), pdf});
    else
        o = RunTool(QStringLiteral("mutool"),
                    {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                     QString::number(kDpi), QStringLiteral("-c"), QStringLiteral("gray"),
                     QStringLiteral("-o"), out + QStringLiteral(".pgm"), pdf, QStringLiteral("1")});
    if (o.exitCode != 0)
        return {};
    return QImage(out + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
}

struct Difference {
    int ink = 0;    // pixels darker than mid-grey in either
    int differ = 0; // of those, pixels whose grey differs by more than a third
};

Difference Compare(const QImage &a, const QImage &b)
{
    // Renderers round the page's size in pixels differently, by one.
    Difference d;
    if (a.isNull() || b.isNull())
        return {1, 1};
    const int width = std::min(a.width(), b.width());
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        const uchar *pa = a.constScanLine(y);
        const uchar *pb = b.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            if (pa[x] < 128 || pb[x] < 128) {
                ++d.ink;
                if (std::abs(pa[x] - pb[x]) > 85)
                    ++d.differ;
            }
        }
    }
    return d;
}

QString Text(const QString &pdf)
{
    return QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).out);
}

// The lines of a PDF's text with runs of blanks made single.
QStringList Lines(const QString &pdf)
{
    QStringList lines;
    for (const QString &line : Text(pdf).split(u'\n')) {
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            lines << simple;
    }
    return lines;
}

bool Have(const char *program)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

const QStringList kSlovakCzech = {
    QStringLiteral("Kŕdeľ šťastných ďatľov učí pri ústí Váhu"),
    QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy"),
    QStringLiteral("ŽLUŤOUČKÝ KŮŇ ÚPĚL ĎÁBELSKÉ ÓDY Ŕ Ĺ Ľ Ô Ä"),
};
const QStringList kBoxes = {
    QStringLiteral("┌──────┬─┐ ░▒▓█"),
    QStringLiteral("│ Suma │x│ ▀▄■"),
    QStringLiteral("└──────┴─┘"),
};

class PdfWriterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString Path(const QString &name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

TEST_F(PdfWriterTest, TextComesBackInEveryCodePageAndMode)
{
    const struct {
        const char *name;
        int stretch, lineSize;
    } modes[] = {{"font mode", 0, 80}, {"graphic mode", 1, 78}};
    for (const auto &mode : modes) {
        for (int codePage : {852, 895, 0}) {
            SCOPED_TRACE(std::string(mode.name) + ", code page " + std::to_string(codePage));
            // Windows-1250 has no box drawing.
            const QStringList expected = codePage == 0 ? kSlovakCzech : kSlovakCzech + kBoxes;
            Job job;
            job.codePage = codePage;
            job.stretch = mode.stretch;
            job.lineSize = mode.lineSize;
            for (const QString &line : expected)
                job.lines.push_back(Encode(line, codePage));
            const QString pdf =
                Path(QStringLiteral("text-%1-%2.pdf").arg(mode.stretch).arg(codePage));
            PdfWriter writer(pdf, 600);
            ASSERT_EQ(Draw(writer, job), QString());
            EXPECT_EQ(Lines(pdf), expected);
            const Output check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
            EXPECT_EQ(check.exitCode, 0) << check.out.constData();
            EXPECT_FALSE(check.out.contains("WARNING")) << check.out.constData();
        }
    }
}

// TrueType faces are cut down by the writer itself, CFF ones by HarfBuzz's
// subsetter; either way the text comes back and the file holds a subset.
TEST_F(PdfWriterTest, FacesOfBothOutlineKindsAreEmbeddedCutDown)
{
    if (!Have("pdffonts"))
        GTEST_SKIP() << "pdffonts is not installed";
    const struct {
        const char *face;
        const char *type; // as pdffonts names it
    } faces[] = {{"Liberation Mono", "CID TrueType"}, {"Nimbus Mono PS", "CID Type 0C"}};
    for (const auto &f : faces) {
        SCOPED_TRACE(f.face);
        Job job;
        job.face = f.face;
        for (const QString &line : kSlovakCzech + kBoxes)
            job.lines.push_back(Encode(line, 852));
        const QString pdf = Path(QStringLiteral("face-%1.pdf").arg(QString::fromLatin1(f.face)));
        PdfWriter writer(pdf, 300);
        ASSERT_EQ(Draw(writer, job), QString());
        EXPECT_EQ(Lines(pdf), kSlovakCzech + kBoxes);
        const Output fonts = RunTool(QStringLiteral("pdffonts"), {pdf});
        ASSERT_EQ(fonts.exitCode, 0);
        const QByteArray row = fonts.out.split('\n').value(2);
        if (!row.contains(QByteArray(f.face).replace(' ', "")))
            GTEST_SKIP() << f.face << " is not installed: " << row.constData();
        EXPECT_TRUE(row.contains(f.type)) << row.constData();
        // Embedded, cut down (a six-letter tag before the name), with a map back
        // to Unicode.
        EXPECT_TRUE(row.startsWith("AAAAAA+")) << row.constData();
        EXPECT_TRUE(row.contains(" yes yes yes ")) << row.constData();
        EXPECT_LT(QFileInfo(pdf).size(), 30000);
    }
}

// Styles, box drawing, a stretched run of each width and a BIG run, drawn
// through Qt's engine and through the writer. Qt's engine paints each cell
// white first; blank lines between the rows keep that from showing.
Job StyledJob(int stretch)
{
    Job job;
    job.stretch = stretch;
    job.lineSize = stretch ? 78 : 80;
    job.lines = {
        Encode(QStringLiteral("Faktúra č. 2026/117   Dátum: 17.12.2026"), 852),
        "",
        "\x02" + Encode(QStringLiteral("Tučné"), 852) + "\x02 \x04"
            + Encode(QStringLiteral("šikmé"), 852) + "\x04 \x13"
            + Encode(QStringLiteral("podčiarknuté"), 852) + "\x13 koniec",
        "",
        Encode(QStringLiteral("┌────────┬───────┐ ░▒▓█"), 852),
        "",
        "\x01"
        "ELITE text\x01 \x03"
        "CONDENS text\x03 \x0F"
        "WIDE\x0F \x10HIGH\x10",
        "",
        "",
        "\x10\x0F"
        "BIG\x0F\x10",
        "",
        Encode(QStringLiteral("└────────┴───────┘"), 852),
    };
    return job;
}

TEST_F(PdfWriterTest, PagesMatchQtsEngineInEveryRenderer)
{
    if (!Have("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    for (int variant : {0, 1, 2}) {
        // A face with no bold or italic of its own is emboldened and slanted.
        const int stretch = variant == 1;
        SCOPED_TRACE(variant == 0   ? "font mode"
                     : variant == 1 ? "graphic mode"
                                    : "synthetic styles");
        Job job = StyledJob(stretch);
        if (variant == 2)
            job.face = "DejaVu Math TeX Gyre";
        const QString reference = Path(QStringLiteral("qt-%1.pdf").arg(variant));
        const QString ours = Path(QStringLiteral("ours-%1.pdf").arg(variant));
        PdfCanvasDevice qt(reference, kDpi);
        ASSERT_EQ(Draw(qt, job), QString());
        PdfWriter writer(ours, kDpi);
        ASSERT_EQ(Draw(writer, job), QString());

        for (const char *renderer : {"poppler", "ghostscript", "mupdf"}) {
            SCOPED_TRACE(renderer);
            // Qt's engine does not embed this face's own outlines: it rebuilds
            // them from paths at 2048 units to the em (the face has 1000), with
            // other points, and Poppler's edges of those differ from the face's
            // in about 15% of the ink. Our subset draws in Poppler exactly as the
            // face's whole file does; the glyphs lie at the same places
            // (pdftotext -bbox agrees to 0.003 pt).
            if (variant == 2 && renderer == std::string("poppler"))
                continue;
            if (!Have(renderer == std::string("poppler")       ? "pdftoppm"
                      : renderer == std::string("ghostscript") ? "gs"
                                                               : "mutool"))
                continue;
            const QImage expected = Render(QString::fromLatin1(renderer), reference);
            const QImage actual = Render(QString::fromLatin1(renderer), ours);
            ASSERT_FALSE(expected.isNull());
            ASSERT_FALSE(actual.isNull());
            const Difference d = Compare(expected, actual);
            EXPECT_GT(d.ink, 5000);
            // Glyphs land on the same pixels; a renderer may still cover a
            // glyph's edge pixels differently when the stretch is in the text
            // matrix rather than in the page's transform.
            const double allowed = variant == 0 ? 0.01 : 0.03;
            EXPECT_LE(d.differ, d.ink * allowed) << d.differ << " of " << d.ink << " ink pixels";
        }
    }
}

// The file as written, without its time of creation.
QByteArray WithoutDate(const QString &pdf)
{
    QFile file(pdf);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf("/CreationDate(");
    if (at >= 0)
        bytes.remove(at, bytes.indexOf(')', at) - at + 1);
    return bytes;
}

TEST_F(PdfWriterTest, TextPastTheRightEdgeIsLeftOutAndTheSheetStaysTheSame)
{
    if (!Have("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    for (int stretch : {0, 1}) {
        SCOPED_TRACE(stretch ? "graphic mode" : "font mode");
        Job ordinary = StyledJob(stretch);
        Job longLines = ordinary;
        longLines.lines[0] += std::string(20000, 'x');
        longLines.lines[6] += "\x0f" + std::string(5000, 'W') + "\x0f";
        for (const Job *job : {&ordinary, &longLines}) {
            const bool isLong = job == &longLines;
            SCOPED_TRACE(isLong ? "long lines" : "ordinary lines");
            const QString all = Path(QStringLiteral("all-%1-%2.pdf").arg(stretch).arg(isLong));
            const QString cut = Path(QStringLiteral("cut-%1-%2.pdf").arg(stretch).arg(isLong));
            PdfWriter whole(all, kDpi);
            ASSERT_EQ(Draw(whole, *job), QString());
            Job withEdge = *job;
            withEdge.rightEdge = true;
            PdfWriter edged(cut, kDpi);
            ASSERT_EQ(Draw(edged, withEdge), QString());

            if (!isLong) {
                EXPECT_EQ(WithoutDate(cut), WithoutDate(all)) << "nothing reaches past the edge";
                continue;
            }
            EXPECT_LT(QFileInfo(cut).size(), QFileInfo(all).size());
            const Difference d = Compare(Render(QStringLiteral("poppler"), all),
                                         Render(QStringLiteral("poppler"), cut));
            EXPECT_GT(d.ink, 5000);
            EXPECT_EQ(d.differ, 0);
        }
    }
}

TEST_F(PdfWriterTest, StretchedRunsAreAsWideAsTheirStyle)
{
    if (!Have("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    const std::string blocks(10, '\xDB');
    const struct {
        const char *name;
        std::string on, off;
        double factor;
    } styles[] = {
        {"PICA", "", "", 1.0},
        {"ELITE", "\x01", "\x01", 5.0 / 6.0},
        {"CONDENS", "\x03", "\x03", 0.6},
        {"WIDE", "\x0F", "\x0F", 2.0},
    };
    Job job;
    job.stretch = 1;
    job.lineSize = 78;
    for (const auto &s : styles)
        job.lines.push_back(s.on + blocks + s.off);
    const QString pdf = Path(QStringLiteral("widths.pdf"));
    PdfWriter writer(pdf, kDpi);
    ASSERT_EQ(Draw(writer, job), QString());
    const QImage page = Render(QStringLiteral("poppler"), pdf);
    ASSERT_FALSE(page.isNull());

    // Courier New 12 pt at 150 dpi: 10 cells measure 150 px; its cell is
    // 25 px high with 6 lines an inch.
    const int measured = 150;
    const int pitch = kDpi / 6;
    const int top = MillimetresToPixels(10, kDpi);
    const int left = MillimetresToPixels(10, kDpi);
    for (std::size_t i = 0; i < std::size(styles); ++i) {
        SCOPED_TRACE(styles[i].name);
        const int y = top + int(i) * pitch + pitch / 2;
        const uchar *row = page.constScanLine(y);
        int first = -1, last = -1;
        for (int x = 0; x < page.width(); ++x) {
            if (row[x] < 128) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        const long double lineWidth = 78 * static_cast<long double>(0.0125L);
        const int expected = int(measured * styles[i].factor * lineWidth);
        EXPECT_NEAR(first, left, 1);
        EXPECT_NEAR(last + 1 - first, expected, 1);
    }
}

// Columns of a page that hold ink.
std::vector<bool> InkColumns(const QImage &page)
{
    std::vector<bool> ink(std::size_t(page.width()), false);
    for (int y = 0; y < page.height(); ++y) {
        const uchar *row = page.constScanLine(y);
        for (int x = 0; x < page.width(); ++x)
            ink[std::size_t(x)] = ink[std::size_t(x)] || row[x] < 128;
    }
    return ink;
}

// A face without a glyph for a byte draws it from a fallback face in the
// byte's own cell; the text around it keeps its place.
TEST_F(PdfWriterTest, MissingGlyphComesFromAFallbackFaceInItsCell)
{
    // This face has letters but no house (0x7F) and no male sign (0x0B).
    Job job;
    job.face = "DejaVu Math TeX Gyre";
    job.lines = {"ab\x7F\x0B"
                 "cd"};
    const QString reference = Path(QStringLiteral("missing-qt.pdf"));
    const QString ours = Path(QStringLiteral("missing.pdf"));
    PdfCanvasDevice qt(reference, kDpi);
    ASSERT_EQ(Draw(qt, job), QString());
    PdfWriter writer(ours, kDpi);
    ASSERT_EQ(Draw(writer, job), QString());
    EXPECT_EQ(Lines(ours), QStringList{QStringLiteral("ab⌂♂cd")});
    const Output fonts = RunTool(QStringLiteral("pdffonts"), {ours});
    EXPECT_EQ(fonts.out.count("CID TrueType"), 2) << fonts.out.constData();
    if (Have("pdftoppm")) {
        // The same columns carry ink: every glyph is in its cell.
        const std::vector<bool> expected = InkColumns(Render(QStringLiteral("poppler"), reference));
        const std::vector<bool> actual = InkColumns(Render(QStringLiteral("poppler"), ours));
        ASSERT_EQ(actual.size(), expected.size());
        int inked = 0, differ = 0;
        for (std::size_t x = 0; x < actual.size(); ++x) {
            inked += expected[x] || actual[x];
            differ += expected[x] != actual[x];
        }
        EXPECT_GT(inked, 60);
        EXPECT_LE(differ, 4) << differ << " of " << inked << " columns";
    }
}

// A raster bitmap stretched onto the sheet keeps its ink where it was drawn,
// the right way up, and adds none elsewhere.
TEST_F(PdfWriterTest, RasterBitmapIsStretchedTheRightWayUp)
{
    if (!Have("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    ImageBitmap bitmap(kDpi);
    bitmap.SetSize(100, 60);
    bitmap.GetCanvas().SetFont({"Courier New", 12});
    bitmap.GetCanvas().TextOut(0, 0, "\xDB\xDB"); // two full blocks at the top left
    const QString pdf = Path(QStringLiteral("raster.pdf"));
    PdfWriter writer(pdf, kDpi);
    ASSERT_TRUE(writer.Begin());
    const QRect target(200, 300, 200, 120); // twice the bitmap's size
    writer.GetCanvas().StretchDraw(target, bitmap);
    ASSERT_TRUE(writer.End());
    const QImage page = Render(QStringLiteral("poppler"), pdf);
    ASSERT_FALSE(page.isNull());
    auto inked = [&](int x, int y) { return page.pixelColor(x, y).value() < 128; };
    EXPECT_TRUE(inked(target.left() + 20, target.top() + 30)) << "the blocks' ink, top left";
    EXPECT_FALSE(inked(target.left() + 150, target.top() + 100)) << "white stays white";
    EXPECT_FALSE(inked(target.left() + 20, target.bottom() - 4)) << "not upside down";
    EXPECT_FALSE(inked(target.left() - 10, target.top() + 30)) << "nothing left of the target";
}

// A 1-bit image lands dot for dot, each dot a whole block of pixels with no
// smoothing at its edges and nothing past them, drawn on the sheet (font mode)
// or on a recorded bitmap stretched onto it (graphic mode).
TEST_F(PdfWriterTest, DotsLandOnTheirPixelsOnTheSheetAndInABitmap)
{
    if (!Have("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    DotImage dots;
    dots.width = 10;
    dots.height = 4;
    // Rows: a checker, its opposite, all black, one dot at each end.
    dots.bits = {0xaa, 0x80, 0x55, 0x40, 0xff, 0xc0, 0x80, 0x40};
    const struct {
        const char *name;
        int bitmapScale; // 0: drawn on the sheet
    } cases[] = {{"on the sheet", 0}, {"bitmap 1:1", 1}, {"bitmap stretched twice", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = Path(QStringLiteral("dots.pdf"));
        PdfWriter writer(pdf, kDpi);
        ASSERT_TRUE(writer.Begin());
        const QRect target(100, 200, 30, 12); // 3 x 3 pixels a dot
        Canvas &sheet = writer.GetCanvas();
        if (c.bitmapScale == 0) {
            sheet.DrawDots(target, dots);
        } else {
            const std::unique_ptr<Bitmap> bitmap = sheet.CreateBitmap();
            bitmap->SetSize(target.width() / c.bitmapScale, target.height() / c.bitmapScale);
            bitmap->GetCanvas().DrawDots(
                QRect(QPoint(0, 0), QSize(bitmap->Width(), bitmap->Height())), dots);
            sheet.StretchDraw(target, *bitmap);
        }
        ASSERT_TRUE(writer.End());
        const QImage page = Render(QStringLiteral("poppler"), pdf);
        ASSERT_FALSE(page.isNull());
        const auto shade = [&page](int x, int y) {
            const int value = page.pixelColor(x, y).value();
            return value < 64 ? '#' : value > 192 ? '.' : '?';
        };
        // The target and the pixels above and left of it, row by row. Below
        // and right of it Poppler may round the image's far edges out by a
        // pixel, which moves no dot's edge inside it.
        std::string got, expected;
        for (int y = target.top() - 1; y <= target.bottom(); ++y) {
            for (int x = target.left() - 1; x <= target.right(); ++x) {
                got += shade(x, y);
                const bool inside = target.contains(x, y);
                expected +=
                    inside && dots.Dot((x - target.left()) / 3, (y - target.top()) / 3) ? '#' : '.';
            }
            got += '\n';
            expected += '\n';
        }
        EXPECT_EQ(got, expected);
    }
}

// Dots with an ink land in that colour; black stays black.
TEST_F(PdfWriterTest, DotsWithAnInkLandInItsColour)
{
    if (!Have("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    DotImage dots;
    dots.width = 8;
    dots.height = 1;
    dots.bits = {0xff};
    const QString pdf = Path(QStringLiteral("ink.pdf"));
    PdfWriter writer(pdf, kDpi);
    ASSERT_TRUE(writer.Begin());
    writer.GetCanvas().DrawDots(QRect(100, 200, 80, 20), dots);
    dots.ink = 0x009FE3; // cyan
    writer.GetCanvas().DrawDots(QRect(100, 240, 80, 20), dots);
    ASSERT_TRUE(writer.End());
    // In colour, unlike Render.
    RunTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), pdf, pdf + QStringLiteral("-colour")});
    const QImage page(pdf + QStringLiteral("-colour.png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.pixelColor(140, 210).rgb() & 0xFFFFFF, 0x000000u);
    const QColor cyan = page.pixelColor(140, 250);
    EXPECT_LT(cyan.red(), 16);
    EXPECT_GT(cyan.blue(), 200);
}

// Colour passes over one spot mix as inks do, cyan over yellow giving green;
// a black-only printer's document has every ink black.
TEST_F(PdfWriterTest, OverprintedInksMixAndABlackOnlyPrinterGetsBlack)
{
    if (!Have("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    struct Case {
        const char *name;
        bool colour;
        QRgb cyan, green, yellow; // what the lone cyan, the overlap and the lone yellow show
    };
    const Case cases[] = {
        {"colour printer", true, qRgb(0, 159, 227), qRgb(0, 148, 0), qRgb(255, 237, 0)},
        {"black-only printer", false, qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(0, 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DotImage dots;
        dots.width = 8;
        dots.height = 1;
        dots.bits = {0xff};
        const QString pdf = Path(QStringLiteral("mix.pdf"));
        PdfWriter writer(pdf, kDpi);
        writer.SetColour(c.colour);
        ASSERT_TRUE(writer.Begin());
        dots.ink = 0xFFED00; // yellow first, cyan over its left half
        writer.GetCanvas().DrawDots(QRect(140, 200, 80, 20), dots);
        dots.ink = 0x009FE3;
        writer.GetCanvas().DrawDots(QRect(100, 200, 80, 20), dots);
        ASSERT_TRUE(writer.End());
        const Output check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
        EXPECT_EQ(check.exitCode, 0) << check.out.constData();
        RunTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-png"),
                 QStringLiteral("-singlefile"), pdf, pdf + QStringLiteral("-colour")});
        const QImage page(pdf + QStringLiteral("-colour.png"));
        ASSERT_FALSE(page.isNull());
        const auto near = [](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24
                   && std::abs(qBlue(a) - qBlue(b)) < 24;
        };
        const QRgb shown[] = {page.pixel(120, 210), page.pixel(160, 210), page.pixel(200, 210)};
        EXPECT_TRUE(near(shown[0], c.cyan)) << std::hex << shown[0];
        EXPECT_TRUE(near(shown[1], c.green)) << std::hex << shown[1];
        EXPECT_TRUE(near(shown[2], c.yellow)) << std::hex << shown[2];
    }
}

TEST_F(PdfWriterTest, EmptyDocumentIsOneBlankValidPage)
{
    const QString pdf = Path(QStringLiteral("empty.pdf"));
    PdfWriter writer(pdf, 600);
    ASSERT_TRUE(writer.Begin());
    ASSERT_TRUE(writer.End());
    const Output check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    EXPECT_EQ(check.exitCode, 0) << check.out.constData();
    EXPECT_TRUE(RunTool(QStringLiteral("pdfinfo"), {pdf}).out.contains("Pages:           1"));
    EXPECT_EQ(Lines(pdf), QStringList());
}

TEST_F(PdfWriterTest, AbortedOrUnwritableDocumentLeavesNoFile)
{
    {
        PdfWriter aborted(Path(QStringLiteral("aborted.pdf")), 300);
        ASSERT_TRUE(aborted.Begin());
        aborted.GetCanvas().SetFont({"Courier New", 12});
        aborted.GetCanvas().TextOut(0, 0, "x");
        aborted.Abort();
    }
    {
        PdfWriter abandoned(Path(QStringLiteral("abandoned.pdf")), 300);
        ASSERT_TRUE(abandoned.Begin());
    }
    PdfWriter missing(Path(QStringLiteral("no/such/folder/out.pdf")), 300);
    EXPECT_FALSE(missing.Begin());
    EXPECT_FALSE(missing.ErrorString().isEmpty());
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList());
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
