/*
 * Tests the painter canvas and the PDF canvas device through their shared Canvas interface: font
 * metrics and sizes, glyph fallback, text and underline placement, stretched bitmaps, the preview
 * ImageBitmap, overstriking, and the PDF file the device writes. Image tests draw on an
 * ImageCanvas, call Done, then read pixels back with InkBox, CountOf and InkCount, which sort
 * pixels by IsInk or by exact colour. PDF tests write through PdfCanvasDevice and check the result
 * with the poppler command-line tools pdftotext, pdfinfo, pdfimages and pdftoppm, started by name
 * through QProcess. main builds a QGuiApplication before any test runs and passes the result of
 * RUN_ALL_TESTS through WithSkips.
 */
#include "paint/paintercanvas.h"
#include "pdfcanvasdevice.h"

#include "codepages/cp852.h"
#include "skipexit.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRawFont>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The font most tests draw in; the Metrics cases fix its ascent, descent and cell width at each
// resolution they cover.
const Font kCourier12{"Courier New", 12, false, false, false};

// A canvas on an image filled with one colour.
struct ImageCanvas {
    // The order of these members matters: members are initialised in declaration order, so the
    // image is filled before the painter opens on it, and the painter is live before the canvas is
    // built on it.
    QImage image;
    QPainter painter;
    PainterCanvas canvas;

    ImageCanvas(int width, int height, int dpi, QColor ground)
        : image(Filled(width, height, ground)), painter(&image), canvas(painter, dpi, dpi)
    {
    }
    // Ends the painter so that every drawing has reached the image before it is read or compared.
    // Call it once, after the last draw. It returns a reference into this struct, so callers that
    // keep the image past the ImageCanvas take a copy.
    const QImage &Done()
    {
        painter.end();
        return image;
    }
    // Format_RGB32 stores every pixel as opaque, so each pixel starts exactly equal to ground, and
    // CountOf can compare it with ground by equality.
    static QImage Filled(int width, int height, QColor ground)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(ground);
        return image;
    }
};

// Black or nearly: neither the white nor the blue grounds the tests draw on.
bool IsInk(QRgb pixel) { return qGray(pixel) < 128 && qBlue(pixel) < 128; }

// Bounding box of the ink inside area.
QRect InkBox(const QImage &image, const QRect &area)
{
    // The box starts as a null QRect, and uniting with a null rect gives the other rect. If no
    // pixel is ink, the box therefore stays invalid, which the tests check with isValid(). For
    // example, ink at (3,4) and (7,4) gives a box from x 3 to 7 that is 5 wide and 1 high.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (IsInk(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Pixels of image that differ from colour, inside (or outside) area.
int CountOf(const QImage &image, const QRect &area, QRgb colour, bool inside)
{
    // Despite the name, this counts pixels equal to colour exactly. It scans the whole image and
    // keeps only the pixels whose membership in area matches inside, so inside=false counts
    // untouched ground outside area.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (area.contains(x, y) == inside && image.pixel(x, y) == colour)
                ++n;
    return n;
}

// Standard output of a poppler tool.
QString Poppler(const char *tool, QStringList args)
{
    // Waits up to 30 seconds. A start failure, a timeout or a nonzero exit returns a "<tool
    // failed>" marker instead of output, so a caller comparing the text fails and prints the
    // marker.
    QProcess process;
    process.start(QString::fromLatin1(tool), args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed>").arg(QString::fromLatin1(tool));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Passing the same number to -f and -l limits the output to one page, and "-" sends it to standard
// output. trimmed() drops the whitespace pdftotext adds around the page.
QString PageText(const QString &pdf, int page)
{
    const QString number = QString::number(page);
    return Poppler("pdftotext", {QStringLiteral("-f"), number, QStringLiteral("-l"), number, pdf,
                                 QStringLiteral("-")})
        .trimmed();
}

// Draws run on a new bitmap of the canvas, formed at the canvas's resolution,
// as the document engine does for a stretched run.
std::unique_ptr<Bitmap> RunBitmap(Canvas &canvas, BitmapKind kind, const std::string &run,
                                  const Font &font = kCourier12)
{
    // The run is first measured in font on the outer canvas, so the bitmap is exactly one run's
    // extent.
    canvas.SetFont(font);
    const QSize extent = canvas.TextExtent(run);
    const TextMetrics m = canvas.GetTextMetrics();
    // The PDF device's canvas is passed here too. A reference dynamic_cast throws std::bad_cast
    // for any canvas that is not a PainterCanvas.
    auto &painterCanvas = dynamic_cast<PainterCanvas &>(canvas);
    // The kind must be set before CreateBitmap, which makes a bitmap of the current kind.
    painterCanvas.SetBitmapKind(kind);
    std::unique_ptr<Bitmap> bitmap = canvas.CreateBitmap();
    bitmap->SetSize(extent.width(), extent.height());
    // Metrics expects both digitized aspects to equal the canvas dpi. The resolution is set before
    // the font because a font takes its size from the resolution at assignment, as
    // SizeFollowsTheResolutionAtAssignment shows.
    bitmap->SetPixelsPerInch(std::min(m.tmDigitizedAspectX, m.tmDigitizedAspectY));
    bitmap->GetCanvas().SetFont(font);
    bitmap->GetCanvas().TextOut(0, 0, run);
    return bitmap;
}

// Metrics of "Courier New" 12 pt (Liberation Mono) as the engine reads them.
struct MetricsCase {
    // pdf chooses a PdfCanvasDevice canvas over an image canvas. The four ints are the expected
    // metrics in pixels at dpi.
    int dpi;
    bool pdf;
    int ascent, descent, leading, average;
};

class Metrics : public ::testing::TestWithParam<MetricsCase> {};

TEST_P(Metrics, CourierNewTwelvePoints)
{
    const MetricsCase c = GetParam();
    TextMetrics m;
    QSize extent;
    // narrowest starts high so that the first measured width replaces it.
    int narrowest = 1 << 30;
    int widest = 0;
    auto measure = [&](Canvas &canvas) {
        canvas.SetFont(kCourier12);
        m = canvas.GetTextMetrics();
        // Eighty cells measure whether run width grows exactly linearly with length: 80 times the
        // average width.
        extent = canvas.TextExtent(std::string(80, 'x'));
        // All 256 bytes are measured one at a time, including the control bytes below 32.
        for (int byte = 0; byte < 256; ++byte) {
            const int w = canvas.TextExtent(std::string(1, char(byte))).width();
            narrowest = std::min(narrowest, w);
            widest = std::max(widest, w);
        }
    };
    if (c.pdf) {
        // The PDF is written into memory, so nothing reaches the disk. The buffer must be open
        // before the device uses it.
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        PdfCanvasDevice pdf(&out, c.dpi);
        ASSERT_TRUE(pdf.Begin()) << pdf.ErrorString().toStdString();
        EXPECT_EQ(pdf.GetCanvas().PixelsPerInch(), c.dpi);
        measure(pdf.GetCanvas());
        // End is called inside the branch because the device is local to it.
        EXPECT_TRUE(pdf.End());
    } else {
        // A 10 by 10 image is enough, because this case only measures and never draws.
        ImageCanvas target(10, 10, c.dpi, Qt::white);
        measure(target.canvas);
    }
    EXPECT_EQ(m.tmAscent, c.ascent);
    EXPECT_EQ(m.tmDescent, c.descent);
    EXPECT_EQ(m.tmHeight, c.ascent + c.descent);
    EXPECT_EQ(m.tmExternalLeading, c.leading);
    EXPECT_EQ(m.tmAveCharWidth, c.average);
    EXPECT_EQ(m.tmDigitizedAspectX, c.dpi);
    EXPECT_EQ(m.tmDigitizedAspectY, c.dpi);
    EXPECT_EQ(extent.height(), m.tmHeight);
    // For example, at 1200 dpi the average width is 120, so 80 cells are 9600 pixels wide.
    EXPECT_EQ(extent.width(), 80 * c.average);
    // Every byte, letters, frames and DOS symbols alike, fills one cell.
    EXPECT_EQ(narrowest, c.average);
    EXPECT_EQ(widest, c.average);
}

// The 96 dpi row gives a cell 13 + 5 = 18 high. The 600 dpi PDF row is about half the 1200 dpi
// row, with ascent 83 against 167.
INSTANTIATE_TEST_SUITE_P(Canvas, Metrics,
                         ::testing::Values(MetricsCase{1200, false, 167, 60, 0, 120},
                                           MetricsCase{96, false, 13, 5, 0, 10},
                                           MetricsCase{1200, true, 167, 60, 0, 120},
                                           MetricsCase{600, true, 83, 30, 0, 60}));

// The bitmap comes from a 96 dpi canvas but is set to 1200 dpi. Its canvas reads the resolution
// only when a font is assigned, and the screen canvas keeps its own size throughout.
TEST(Fonts, SizeFollowsTheResolutionAtAssignment)
{
    ImageCanvas screen(10, 10, 96, Qt::white);
    screen.canvas.SetFont(kCourier12);
    std::unique_ptr<Bitmap> bitmap = screen.canvas.CreateBitmap();
    bitmap->SetPixelsPerInch(1200);
    Canvas &inner = bitmap->GetCanvas();
    inner.SetFont(kCourier12);
    EXPECT_EQ(inner.GetTextMetrics().tmAscent, 167);
    EXPECT_EQ(inner.PixelsPerInch(), 1200);
    // A resolution set after the assignment waits for the next one.
    bitmap->SetPixelsPerInch(96);
    EXPECT_EQ(inner.GetTextMetrics().tmAscent, 167);
    inner.SetFont(kCourier12);
    EXPECT_EQ(inner.GetTextMetrics().tmAscent, 13);
    EXPECT_EQ(screen.canvas.GetTextMetrics().tmAscent, 13);
}

// Ink of "MMMM" drawn in font at 300 dpi.
QImage Sample(const Font &font)
{
    // 400 by 80 pixels at 300 dpi holds four 12 pt cells. The returned image is a deep copy made
    // before target goes away.
    ImageCanvas target(400, 80, 300, Qt::white);
    target.canvas.SetFont(font);
    target.canvas.TextOut(0, 0, "MMMM");
    return target.Done().copy();
}

// Each ink pixel adds the bool true, which counts as 1.
int InkCount(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += IsInk(image.pixel(x, y));
    return n;
}

// The sizes are compared at 600 dpi. Doubling the point size may miss exactly twice the extent by
// up to 2 pixels of rounding.
TEST(Fonts, SizeAndStyleReachTheGlyphs)
{
    ImageCanvas target(10, 10, 600, Qt::white);
    const std::string text = "\xA6lu\x9Cou\x9Fk\xEC k\x93\xE5";
    target.canvas.SetFont(kCourier12);
    const QSize regular = target.canvas.TextExtent(text);
    Font big = kCourier12;
    big.size = 24;
    target.canvas.SetFont(big);
    const QSize twice = target.canvas.TextExtent(text);
    EXPECT_NEAR(twice.width(), 2 * regular.width(), 2);
    EXPECT_NEAR(twice.height(), 2 * regular.height(), 2);

    Font bold = kCourier12;
    bold.bold = true;
    Font italic = kCourier12;
    italic.italic = true;
    const QImage plain = Sample(kCourier12);
    // Integer arithmetic: bold must have more than 20% extra ink. For example, if plain has 1000
    // ink pixels, bold needs more than 1200.
    EXPECT_GT(InkCount(Sample(bold)), InkCount(plain) * 6 / 5);
    EXPECT_NE(Sample(italic), plain);
}

TEST(Fonts, MissingGlyphsComeFromAnotherFace)
{
    // Faces that lack the DOS symbols, as some a user may choose do.
    QString face;
    // The candidates are tried in order. A face is taken only when QRawFont resolves to that very
    // family, not a substitute, and that face has no glyph for ☺.
    for (const char *candidate : {"DejaVu Math TeX Gyre", "Noto Sans Mono", "Noto Mono"}) {
        QFont font(QString::fromLatin1(candidate));
        font.setPixelSize(50);
        const QRawFont raw = QRawFont::fromFont(font);
        if (raw.familyName() == font.family() && !raw.supportsCharacter(QChar(u'☺'))) {
            face = font.family();
            break;
        }
    }
    if (face.isEmpty())
        GTEST_SKIP() << "no installed face lacks the DOS symbols";

    ImageCanvas target(600, 100, 300, Qt::white);
    target.canvas.SetFont(Font{face.toStdString(), 12, false, false, false});
    // Bytes 1 and 2 sit between two letters, so their cells can be located from the width of "a".
    const std::string run = "a\x01\x02b";
    const QSize extent = target.canvas.TextExtent(run);
    const int a = target.canvas.TextExtent("a").width();
    const int smiley = target.canvas.TextExtent("\x01").width();
    EXPECT_GT(smiley, 0);
    target.canvas.TextOut(0, 0, run);
    const QImage &image = target.Done();
    // The smiley's cell, between "a" and the second smiley, has ink.
    EXPECT_TRUE(InkBox(image, QRect(a + 2, 0, smiley - 4, extent.height())).isValid());
    // The area from just past the run's extent to the image's right edge must stay free of ink.
    EXPECT_FALSE(
        InkBox(image, QRect(extent.width() + 1, 0, 600 - extent.width() - 1, 100)).isValid());
}

class TextOnImage : public ::testing::Test {
protected:
    // An opaque blue, so that it compares exactly with the RGB32 pixels CountOf reads.
    static constexpr QRgb kBlue = 0xff0000ff;
    // A ground that is not white exposes any white cell background the canvas might paint.
    ImageCanvas target{1200, 300, 300, QColor(kBlue)};
};

TEST_F(TextOnImage, OnlyTheGlyphsInkIsPainted)
{
    target.canvas.SetFont(kCourier12);
    // Six cells: two letters, a space, two bytes, and a trailing space.
    const std::string run = "Ab \x9F\xE7 ";
    const QSize extent = target.canvas.TextExtent(run);
    target.canvas.TextOut(40, 30, run);
    const QImage &image = target.Done();

    const QRect cells(QPoint(40, 30), extent);
    // Nothing outside the cells, and the ground shows between the glyphs.
    EXPECT_EQ(CountOf(image, cells, kBlue, false),
              image.width() * image.height() - extent.width() * extent.height());
    // More than half of the cell area must still show the blue ground.
    EXPECT_GT(CountOf(image, cells, kBlue, true), extent.width() * extent.height() / 2);
    EXPECT_EQ(CountOf(image, cells, qRgb(255, 255, 255), true), 0) << "a white cell was painted";
    // Ink lies within the glyph cells of "Ab" and "čš"; the spaces draw nothing.
    const QRect ink = InkBox(image, cells);
    ASSERT_TRUE(ink.isValid());
    // The ink must begin within the first sixth of the run, which is the "A" cell.
    EXPECT_LT(ink.left(), cells.left() + extent.width() / 6);
    // The pitch is fixed, so the cell width is the extent divided by 6. For example, an extent 150
    // wide gives cells 25 wide.
    const int cell = extent.width() / int(run.size());
    // The sixth cell holds the trailing space. With 25-pixel cells it spans x from 165 to 189, and
    // every pixel in it must stay blue.
    const QRect lastCell(cells.left() + 5 * cell, cells.top(), cell, cells.height());
    EXPECT_EQ(CountOf(image, lastCell, kBlue, true), cell * cells.height());
}

TEST_F(TextOnImage, UnderlineSpansTheWholeRun)
{
    Font underlined = kCourier12;
    underlined.underline = true;
    target.canvas.SetFont(underlined);
    // Spaces draw no glyphs, so any ink here comes from the underline.
    const std::string run = "    ";
    const QSize extent = target.canvas.TextExtent(run);
    const TextMetrics m = target.canvas.GetTextMetrics();
    target.canvas.TextOut(10, 10, run);
    const QImage &image = target.Done();
    const QRect ink = InkBox(image, QRect(QPoint(10, 10), extent));
    ASSERT_TRUE(ink.isValid());
    EXPECT_EQ(ink.left(), 10);
    EXPECT_EQ(ink.right(), 10 + extent.width() - 1);
    // The underline must lie below the baseline, starting at 10 + ascent or lower, and must end
    // within the cell height.
    EXPECT_GT(ink.top(), 10 + m.tmAscent - 1);
    EXPECT_LE(ink.bottom(), 10 + m.tmHeight - 1);
}

// A run drawn on a bitmap and stretched into a rectangle of the engine's
// proportions, with both kinds of bitmap.
struct StretchCase {
    // The two factors scale the bitmap's width and height to give the target rectangle. Values
    // below 1 shrink it.
    BitmapKind kind;
    double widthFactor;
    double heightFactor;
};

class Stretch : public ::testing::TestWithParam<StretchCase> {};

TEST_P(Stretch, LandsExactlyInItsRectangle)
{
    const StretchCase c = GetParam();
    constexpr QRgb kBlue = 0xff0000ff;
    ImageCanvas target(1400, 260, 300, QColor(kBlue));
    const std::string run = "WWMM\xA6\xA6";
    std::unique_ptr<Bitmap> bitmap = RunBitmap(target.canvas, c.kind, run);
    // The rectangle sits at an offset that is not zero. Its size is truncated to int, so a 0.6
    // factor on a 301-pixel bitmap gives 180.
    const QRect rect(37, 23, int(bitmap->Width() * c.widthFactor),
                     int(bitmap->Height() * c.heightFactor));
    target.canvas.StretchDraw(rect, *bitmap);
    const QImage &image = target.Done();

    // The white in the bitmap must leave the ground visible, so more than half the rectangle stays
    // blue.
    EXPECT_GT(CountOf(image, rect, kBlue, true), rect.width() * rect.height() / 2)
        << "the ground does not show through the bitmap's white";
    EXPECT_EQ(CountOf(image, rect, kBlue, false),
              image.width() * image.height() - rect.width() * rect.height())
        << "something was drawn outside the rectangle";

    // The ink is the run's own ink scaled: compare with the run drawn at its
    // natural size and scaled as pixels.
    ImageCanvas natural(bitmap->Width(), bitmap->Height(), 300, Qt::white);
    // This is the reference: the same run drawn unscaled on white, then smoothly scaled as pixels
    // to the rectangle's size.
    natural.canvas.SetFont(kCourier12);
    natural.canvas.TextOut(0, 0, run);
    const QImage expected =
        natural.Done().scaled(rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int differing = 0;
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x)
            if (IsInk(expected.pixel(x, y)) != IsInk(image.pixel(rect.left() + x, rect.top() + y)))
                ++differing;
    // Antialiased edges differ; a wrong scale or offset differs in most ink.
    EXPECT_LT(differing, rect.width() * rect.height() / 12);
    const QRect ink = InkBox(image, rect);
    ASSERT_TRUE(ink.isValid());
    // The ink must reach within a tenth of the width of both the left and the right side, so the
    // run has not been cropped or shifted.
    EXPECT_LT(ink.left() - rect.left(), rect.width() / 10);
    EXPECT_LT(rect.right() - ink.right(), rect.width() / 10);
}

// Recorded bitmaps are tried with shrinking and growing in either axis. Raster bitmaps are tried
// only at 0.6 and 2 times the width.
INSTANTIATE_TEST_SUITE_P(Canvas, Stretch,
                         ::testing::Values(StretchCase{BitmapKind::Recorded, 0.6, 1},
                                           StretchCase{BitmapKind::Recorded, 2, 1},
                                           StretchCase{BitmapKind::Recorded, 0.5, 0.5},
                                           StretchCase{BitmapKind::Recorded, 0.8333, 1},
                                           StretchCase{BitmapKind::Raster, 0.6, 1},
                                           StretchCase{BitmapKind::Raster, 2, 1}));

class Bitmaps : public ::testing::TestWithParam<BitmapKind> {};

// Two rectangles with zero size and a bitmap resized to 0 by 0 must leave the whole image
// identical to the copy taken beforehand.
TEST_P(Bitmaps, EmptyRectangleOrEmptyBitmapDrawsNothing)
{
    ImageCanvas target(200, 100, 96, Qt::blue);
    const QImage before = target.image.copy();
    std::unique_ptr<Bitmap> bitmap = RunBitmap(target.canvas, GetParam(), "Abc");
    target.canvas.StretchDraw(QRect(0, 0, 0, 0), *bitmap);
    target.canvas.StretchDraw(QRect(5, 5, 0, 30), *bitmap);
    bitmap->SetSize(0, 0);
    target.canvas.StretchDraw(QRect(5, 5, 50, 30), *bitmap);
    EXPECT_EQ(target.Done(), before);
}

TEST_P(Bitmaps, ResizeKeepsTheDrawingAndGrowsEmpty)
{
    ImageCanvas target(400, 100, 96, Qt::blue);
    std::unique_ptr<Bitmap> bitmap = RunBitmap(target.canvas, GetParam(), "MMMMMM");
    const int width = bitmap->Width();
    const int height = bitmap->Height();
    // The right half is cut off, then the bitmap grows back and beyond.
    bitmap->SetSize(width / 2, height);
    bitmap->SetSize(width * 2, height + 10);
    ASSERT_EQ(bitmap->Width(), width * 2);
    const QRect rect(0, 0, width * 2, height + 10);
    target.canvas.StretchDraw(rect, *bitmap);
    const QImage &image = target.Done();

    // In that example the ink must remain within x 0 to 59, and none may appear from x 60 to 239.
    const QRect kept = InkBox(image, QRect(0, 0, width / 2, height));
    ASSERT_TRUE(kept.isValid());
    EXPECT_LT(kept.left(), 3);
    EXPECT_FALSE(InkBox(image, QRect(width / 2, 0, width * 3 / 2, height + 10)).isValid());
}

// A new bitmap is 0 by 0. After SetSize it is still empty, so stretching it over the blue ground
// changes nothing.
TEST_P(Bitmaps, NewBitmapStartsEmpty)
{
    ImageCanvas target(60, 40, 96, Qt::blue);
    const QImage before = target.image.copy();
    target.canvas.SetBitmapKind(GetParam());
    std::unique_ptr<Bitmap> bitmap = target.canvas.CreateBitmap();
    EXPECT_EQ(bitmap->Width(), 0);
    EXPECT_EQ(bitmap->Height(), 0);
    bitmap->SetSize(20, 10);
    target.canvas.StretchDraw(QRect(10, 10, 40, 20), *bitmap);
    EXPECT_EQ(target.Done(), before);
}

// A bitmap stretched onto a recorded bitmap, of either kind, is kept as it was
// then: drawing on it afterwards does not reach the recording.
TEST_P(Bitmaps, StretchedOntoARecordedBitmapItStaysAsItWasThen)
{
    ImageCanvas target(400, 100, 96, Qt::blue);
    std::unique_ptr<Bitmap> inner = RunBitmap(target.canvas, GetParam(), "MMMMMM");
    const QRect rect(0, 0, inner->Width(), inner->Height());
    // The kind is switched after RunBitmap, so outer is a recorded bitmap whichever kind inner is.
    target.canvas.SetBitmapKind(BitmapKind::Recorded);
    std::unique_ptr<Bitmap> outer = target.canvas.CreateBitmap();
    outer->SetSize(rect.width(), rect.height());
    outer->GetCanvas().StretchDraw(rect, *inner);
    // This drawing happens on inner after it was stretched onto outer, so it must not show in what
    // outer replays.
    inner->GetCanvas().TextOut(0, 0, "      ");

    target.canvas.StretchDraw(rect, *outer);
    const QImage &image = target.Done();
    const QRect ink = InkBox(image, rect);
    ASSERT_TRUE(ink.isValid());
    EXPECT_LT(ink.left(), 3);
    // The ink must reach the last sixth of the rectangle, where the last "M" lies.
    EXPECT_GT(ink.right(), rect.right() - rect.width() / 6);
}

INSTANTIATE_TEST_SUITE_P(Canvas, Bitmaps,
                         ::testing::Values(BitmapKind::Recorded, BitmapKind::Raster),
                         [](const auto &info) {
                             // Names the two instances "Recorded" and "Raster" in test output.
                             return info.param == BitmapKind::Recorded ? "Recorded" : "Raster";
                         });

TEST(ImageBitmapTest, PreviewImageGrowsAndKeepsItsDrawing)
{
    // The constructor argument is the resolution its canvas reports, checked just below.
    ImageBitmap preview(96);
    preview.SetSize(305, 153);
    ASSERT_EQ(preview.Image().size(), QSize(305, 153));
    Canvas &canvas = preview.GetCanvas();
    EXPECT_EQ(canvas.PixelsPerInch(), 96);
    canvas.SetFont(kCourier12);
    canvas.TextOut(0, 0, "PICA: Courier New, 12 [\x9F\xE7\x9C\xEC\xA7]");
    // A copy is taken because Image() keeps showing later drawing, as the next check requires.
    const QImage first = preview.Image().copy();
    EXPECT_TRUE(InkBox(first, first.rect()).isValid());

    canvas.TextOut(0, 20, "second line");
    EXPECT_NE(preview.Image(), first) << "drawing after Image() did not reach the image";
    preview.SetSize(400, 160);
    const QImage &grown = preview.Image();
    // Only rows 0 to 17 are compared: the second line starts at y 20, and growing must not disturb
    // the first line.
    EXPECT_EQ(grown.copy(0, 0, 305, 18), first.copy(0, 0, 305, 18));
    // The strips added on the right and at the bottom by growing must hold no ink.
    EXPECT_FALSE(InkBox(grown, QRect(305, 0, 95, 160)).isValid());
    EXPECT_FALSE(InkBox(grown, QRect(0, 153, 400, 7)).isValid());

    // Drawing on an empty image is harmless.
    preview.SetSize(0, 0);
    canvas.TextOut(0, 0, "x");
    EXPECT_TRUE(preview.Image().isNull());
}

// The preview shows the inks a colour printer prints, mixed where passes
// overprint, and black for a black-only printer.
TEST(ImageBitmapTest, InksMixWhereTheyOverprintOrAreBlackWithoutColour)
{
    // colour is passed to SetColour. The three colours are the expected pixels where only cyan
    // falls, where both inks fall, and where only yellow falls.
    struct Case {
        const char *name;
        bool colour;
        QRgb cyan, green, yellow;
    };
    const Case cases[] = {
        {"colour printer", true, qRgb(0, 159, 227), qRgb(0, 148, 0), qRgb(255, 237, 0)},
        {"black-only printer", false, qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(0, 0, 0)},
    };
    for (const Case &c : cases) {
        ImageBitmap preview(96);
        preview.SetColour(c.colour);
        preview.SetSize(100, 20);
        // An 8 by 1 pattern with every bit set, stretched to 40 by 10, inks its whole rectangle.
        // Yellow covers x 40 to 79 and cyan covers x 20 to 59, so x 40 to 59 holds both inks.
        DotImage dots;
        dots.width = 8;
        dots.height = 1;
        dots.bits = {0xff};
        dots.ink = 0xFFED00;
        preview.GetCanvas().DrawDots(QRect(40, 0, 40, 10), dots);
        dots.ink = 0x009FE3;
        preview.GetCanvas().DrawDots(QRect(20, 0, 40, 10), dots);
        const QImage &image = preview.Image();
        // Allows 2 levels per channel, so that rounding in the mixing still matches.
        const auto near = [](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2
                   && std::abs(qBlue(a) - qBlue(b)) <= 2;
        };
        // The sample points are x 30 (cyan only), 50 (both inks), 70 (yellow only) and 90 (no ink,
        // so white).
        EXPECT_TRUE(near(image.pixel(30, 5), c.cyan)) << c.name;
        EXPECT_TRUE(near(image.pixel(50, 5), c.green)) << c.name;
        EXPECT_TRUE(near(image.pixel(70, 5), c.yellow)) << c.name;
        EXPECT_TRUE(near(image.pixel(90, 5), qRgb(255, 255, 255))) << c.name;
    }
}

// Keeps the 1-bit images a bitmap's replay hands out.
struct DotsSink : BitmapSink {
    // Records only the 1-bit images handed to Dots. The other hooks do nothing.
    std::vector<std::pair<QRect, DotImage>> dots;
    void Enter(const QRect &, const QSize &) override {}
    void Leave() override {}
    void PushClip(const QRect &) override {}
    void PopClip() override {}
    void Text(const ResolvedFont &, int, int, std::string_view, int, bool) override {}
    void Dots(const QRect &target, const DotImage &image) override
    {
        dots.emplace_back(target, image);
    }
};

// A raster bitmap replays as its black pixels, one set bit each, rows padded
// with clear bits: what a canvas that writes its own output stencils.
TEST(ImageBitmapTest, ReplaysItsBlackPixelsAsDots)
{
    // At 10 pixels wide each row takes two bytes, the last six bits of the second byte being
    // padding, so three rows take six bytes.
    DotImage pattern;
    pattern.width = 10;
    pattern.height = 3;
    // Rows: a checker, all black, one dot at each end.
    pattern.bits = {0xaa, 0x80, 0xff, 0xc0, 0x80, 0x40};
    ImageBitmap bitmap(96);
    bitmap.SetSize(pattern.width, pattern.height);
    bitmap.GetCanvas().DrawDots(QRect(0, 0, pattern.width, pattern.height), pattern);

    DotsSink sink;
    // The target is larger than the bitmap. Replay passes it through as is, while the image keeps
    // its own 10 by 3 size.
    const QRect target(5, 6, 40, 9);
    bitmap.Replay(sink, target);
    ASSERT_EQ(sink.dots.size(), 1u);
    EXPECT_EQ(sink.dots[0].first, target);
    EXPECT_EQ(sink.dots[0].second.width, pattern.width);
    EXPECT_EQ(sink.dots[0].second.height, pattern.height);
    // The bits are compared byte for byte, padding included.
    EXPECT_EQ(sink.dots[0].second.bits, pattern.bits);
}

// A page of a PDF rendered at dpi, in grey; null when pdftoppm failed.
QImage RenderedPage(const QString &pdf, int page, int dpi)
{
    // With -singlefile, pdftoppm writes root plus ".pgm" with no page suffix. The file lands
    // beside the PDF.
    const QString number = QString::number(page);
    const QString root = pdf + QStringLiteral("-page") + number;
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                   QStringLiteral("-singlefile"), QStringLiteral("-f"), number,
                   QStringLiteral("-l"), number, pdf, root});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QImage();
    return QImage(root + QStringLiteral(".pgm"));
}

// Text or a stretched bitmap drawn over text, on an image and into a PDF: what
// was there keeps its ink, as on paper, where printing a line again after a
// carriage return underlines or emboldens it.
struct OverstrikeCase {
    // pdf chooses the PDF device over an image. stretched overstrikes with a bitmap of kind
    // instead of text.
    const char *name;
    bool pdf;
    bool stretched;
    BitmapKind kind;
};

class Overstrike : public ::testing::TestWithParam<OverstrikeCase> {};

TEST_P(Overstrike, KeepsTheInkBelow)
{
    const OverstrikeCase c = GetParam();
    // The pages are rendered at the same dpi as the canvas, so canvas pixels and rendered pixels
    // map one to one.
    constexpr int kDpi = 300;
    const QPoint at(60, 60);
    QSize extent;
    // Draws "Suma" and, when over is set, "____" on top of it.
    auto draw = [&](Canvas &canvas, bool over) {
        canvas.SetFont(kCourier12);
        extent = canvas.TextExtent("Suma");
        canvas.TextOut(at.x(), at.y(), "Suma");
        if (!over)
            return;
        if (!c.stretched) {
            canvas.TextOut(at.x(), at.y(), "____");
            return;
        }
        std::unique_ptr<Bitmap> bitmap = RunBitmap(canvas, c.kind, "____");
        // The underscores are narrowed to nine tenths of the bitmap's width, so the bitmap is
        // truly stretched.
        canvas.StretchDraw(QRect(at, QSize(bitmap->Width() * 9 / 10, bitmap->Height())), *bitmap);
    };
    QImage alone;
    QImage over;
    if (c.pdf) {
        // The temporary directory removes its files when this branch ends, which happens after
        // both pages are rendered.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("over.pdf"));
        PdfCanvasDevice pdf(path, kDpi);
        ASSERT_TRUE(pdf.Begin());
        draw(pdf.GetCanvas(), false);
        // One device writes both pages at the same coordinates: page 1 holds the text alone and
        // page 2 holds the overstruck text.
        pdf.NewPage();
        draw(pdf.GetCanvas(), true);
        ASSERT_TRUE(pdf.End());
        alone = RenderedPage(path, 1, kDpi);
        over = RenderedPage(path, 2, kDpi);
        ASSERT_FALSE(alone.isNull()) << "pdftoppm failed";
    } else {
        ImageCanvas first(400, 200, kDpi, Qt::white);
        draw(first.canvas, false);
        alone = first.Done().copy();
        ImageCanvas second(400, 200, kDpi, Qt::white);
        draw(second.canvas, true);
        over = second.Done().copy();
    }
    // Only the cells of "Suma" are compared.
    const QRect box(at, extent);
    int ink = 0;
    int lost = 0;
    int added = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const bool before = IsInk(alone.pixel(x, y));
            const bool after = IsInk(over.pixel(x, y));
            ink += before;
            lost += before && !after;
            added += after && !before;
        }
    }
    EXPECT_GT(ink, 0);
    // lost counts pixels that were ink before the overstrike and are not after it. Any such pixel
    // means the lower ink was covered.
    EXPECT_EQ(lost, 0) << "of " << ink << " pixels of ink";
    EXPECT_GT(added, 0) << "the underscores are missing";
}

INSTANTIATE_TEST_SUITE_P(
    Canvas, Overstrike,
    ::testing::Values(OverstrikeCase{"TextOnImage", false, false, BitmapKind::Recorded},
                      OverstrikeCase{"TextInPdf", true, false, BitmapKind::Recorded},
                      OverstrikeCase{"RecordedBitmapOnImage", false, true, BitmapKind::Recorded},
                      OverstrikeCase{"RecordedBitmapInPdf", true, true, BitmapKind::Recorded},
                      OverstrikeCase{"RasterBitmapOnImage", false, true, BitmapKind::Raster}),
    [](const auto &info) { return std::string(info.param.name); });

class Pdf : public ::testing::Test {
protected:
    // Each test gets a new temporary directory, and Path joins a file name to it.
    QTemporaryDir dir;
    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(Pdf, SlovakTextReadsBackInBothModes)
{
    const QString path = Path("slovak.pdf");
    PdfCanvasDevice pdf(path, 1200);
    pdf.SetTitle(QStringLiteral("list1.prn"));
    ASSERT_TRUE(pdf.Begin()) << pdf.ErrorString().toStdString();
    EXPECT_NEAR(pdf.PageWidth(), 9921, 5); // A4 at 1200 dpi
    EXPECT_NEAR(pdf.PageHeight(), 14031, 5);
    Canvas &canvas = pdf.GetCanvas();
    // "Žluťoučký kôň úpäl ďábelské ódy" and the five letters of the preview.
    const std::string line1 =
        "\xA6lu\x9Cou\x9Fk\xEC k\x93\xE5 \xA3p\x84l \xD4\xA0\x62\x65lsk\x82 \xA2\x64y";
    const std::string line2 = "\x9F\xE7\x9C\xEC\xA7 \xAC\xE6\x9B\xED\xA6";
    canvas.SetFont(kCourier12);
    canvas.TextOut(600, 600, line1);
    canvas.TextOut(600, 800, line2);
    pdf.NewPage();
    // Graphic mode: the same line as a bitmap narrowed to CONDENS width.
    std::unique_ptr<Bitmap> bitmap = RunBitmap(canvas, BitmapKind::Recorded, line1);
    // A rectangle with zero size must draw nothing, so page 2 holds a single copy of the line.
    canvas.StretchDraw(QRect(0, 0, 0, 0), *bitmap);
    canvas.StretchDraw(QRect(600, 600, bitmap->Width() * 6 / 10, bitmap->Height()), *bitmap);
    // The file must not exist until End writes it.
    EXPECT_FALSE(QFile::exists(path)) << "the file appeared before the document ended";
    ASSERT_TRUE(pdf.End()) << pdf.ErrorString().toStdString();

    // simplified() collapses the padding pdfinfo puts after each label, so "Pages: 2" can match.
    const QString info = Poppler("pdfinfo", {path}).simplified();
    EXPECT_TRUE(info.contains(QStringLiteral("Pages: 2"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Title: list1.prn"))) << info.toStdString();
    // Page 1 holds both text lines. Page 2 holds only the stretched bitmap, which must still read
    // back as text.
    EXPECT_EQ(PageText(path, 1),
              QString::fromUtf16(u"Žluťoučký kôň úpäl ďábelské ódy\nčšťýž ČŠŤÝŽ"));
    EXPECT_EQ(PageText(path, 2), QString::fromUtf16(u"Žluťoučký kôň úpäl ďábelské ódy"));
}

TEST_F(Pdf, RasterBitmapIsStoredAsOneBitLossless)
{
    const QString path = Path("raster.pdf");
    PdfCanvasDevice pdf(path, 600);
    ASSERT_TRUE(pdf.Begin());
    std::unique_ptr<Bitmap> bitmap = RunBitmap(pdf.GetCanvas(), BitmapKind::Raster, "Raster");
    pdf.GetCanvas().StretchDraw(QRect(100, 100, bitmap->Width() / 2, bitmap->Height()), *bitmap);
    ASSERT_TRUE(pdf.End());
    // pdfimages -list: page num type width height color comp bpc enc ...
    const QStringList rows = Poppler("pdfimages", {QStringLiteral("-list"), path})
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The listing is expected to have a header row, a separator row and one image row.
    ASSERT_EQ(rows.size(), 3) << rows.join(QLatin1Char('\n')).toStdString();
    const QStringList image = rows[2].simplified().split(QLatin1Char(' '));
    // With the columns split on single spaces, index 7 is bits per component and index 8 is the
    // encoding.
    EXPECT_EQ(image[7], QStringLiteral("1")) << "bits per component";
    EXPECT_EQ(image[8], QStringLiteral("image")) << "encoding";
}

TEST_F(Pdf, FailuresLeaveNoFile)
{
    // Begin fails when the folder does not exist, reports an error and leaves the device inactive.
    PdfCanvasDevice missingFolder(Path("no/such/folder/out.pdf"), 300);
    EXPECT_FALSE(missingFolder.Begin());
    EXPECT_FALSE(missingFolder.ErrorString().isEmpty());
    EXPECT_FALSE(missingFolder.Active());

    const QString aborted = Path("aborted.pdf");
    {
        PdfCanvasDevice pdf(aborted, 300);
        ASSERT_TRUE(pdf.Begin());
        pdf.GetCanvas().SetFont(kCourier12);
        pdf.GetCanvas().TextOut(0, 0, "text");
        // After Abort the device is inactive and End reports failure.
        pdf.Abort();
        EXPECT_FALSE(pdf.Active());
        EXPECT_FALSE(pdf.End());
    }
    {
        // This device is destroyed without End being called.
        PdfCanvasDevice abandoned(Path("abandoned.pdf"), 300);
        ASSERT_TRUE(abandoned.Begin());
    }
    // The failed, aborted and abandoned devices must all leave the directory without files.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

} // namespace

int main(int argc, char **argv)
{
    // Fonts, QRawFont and the painting of text need a QGuiApplication, so one is constructed
    // before any test runs.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return WithSkips(RUN_ALL_TESTS());
}
