// The engine on real canvases, as paper shows what it draws: columns on the
// grid of PICA's average width at every size and resolution, and ink that
// later text drawn over it leaves in place.

#include "engine/printdoc.h"

#include "paint/paintercanvas.h"
#include "pdfcanvasdevice.h"
#include "skipexit.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <string>
#include <tuple>

namespace {

void UseFace(TxtDoc &doc, int picaPoints)
{
    constexpr int kSizes[kSlotCount] = {12, 10, 7, 6, 12, 24, 24};
    for (int i = 0; i < kSlotCount; ++i) {
        doc.slots[i].face = "Courier New";
        doc.slots[i].size = kSizes[i];
    }
    doc.slots[Slot::PICA].size = picaPoints;
}

bool IsInk(QRgb pixel) { return qGray(pixel) < 128; }

// Points and dots per inch; font mode and graphic mode at the full line width.
using GridCase = std::tuple<int, int, int>;

class Columns : public ::testing::TestWithParam<GridCase> {};

// Tab stops lie every 8 average widths of PICA, and the pen after n
// characters stands at n average widths: the two agree in every face size.
TEST_P(Columns, LandWhereTheAverageWidthSays)
{
    const auto [points, dpi, stretch] = GetParam();
    QImage image(1, 1, QImage::Format_RGB32);
    QPainter painter(&image);
    PainterCanvas canvas(painter, dpi, dpi);
    TxtDoc doc;
    UseFace(doc, points);
    doc.stretch = stretch;
    doc.BeginDraw(&canvas);
    const int cell = doc.slots[Slot::PICA].metrics.tmAveCharWidth;
    ASSERT_GT(cell, 0);

    const struct {
        std::string line;
        int columns;
    } lines[] = {
        {"12345678\tX", 17},
        {"1234567\tX\tY", 17},
        {"\t\t\t\t\t\t\t\t\tX", 73},
        {std::string(79, 'x') + "\tX", 81},
        {std::string(80, 'x'), 80},
        {std::string(200, 'x'), 200}, // runs of 79, 79 and 42 edge to edge
    };
    for (const auto &l : lines) {
        SCOPED_TRACE(l.line);
        doc.line = l.line;
        doc.RenderLine();
        EXPECT_EQ(doc.x, l.columns * cell);
        doc.NextLine(0);
    }
}

// The glyphs of the 79th and 80th column, one the end of a run and the other
// a run of its own, stand exactly where a glyph drawn alone at 78 and 79
// average widths stands.
TEST_P(Columns, GlyphsStandInTheirCells)
{
    const auto [points, dpi, stretch] = GetParam();
    int cell = 0;
    int height = 0;
    auto draw = [&](auto &&paint) {
        QImage image(std::max(4 * cell, 1), std::max(height, 1), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Only the last few columns fall on the image.
        painter.translate(-76 * cell, 0);
        PainterCanvas canvas(painter, dpi, dpi);
        TxtDoc doc;
        UseFace(doc, points);
        doc.stretch = stretch;
        doc.BeginDraw(&canvas);
        cell = doc.slots[Slot::PICA].metrics.tmAveCharWidth;
        height = doc.slots[Slot::PICA].metrics.tmHeight;
        paint(doc, canvas);
        painter.end();
        return image;
    };
    // Once for the size of the image.
    draw([](TxtDoc &, Canvas &) {});
    const QImage engine = draw([](TxtDoc &doc, Canvas &) {
        doc.line = std::string(78, 'x') + "HH";
        doc.RenderLine();
    });
    const QImage alone = draw([&](TxtDoc &, Canvas &canvas) {
        canvas.TextOut(76 * cell, 0, "x");
        canvas.TextOut(77 * cell, 0, "x");
        canvas.TextOut(78 * cell, 0, "H");
        canvas.TextOut(79 * cell, 0, "H");
    });
    EXPECT_EQ(engine, alone);
    int ink = 0;
    for (int y = 0; y < engine.height(); ++y)
        for (int x = 2 * cell; x < engine.width(); ++x)
            ink += IsInk(engine.pixel(x, y));
    EXPECT_GT(ink, 0) << "nothing was drawn in the last two columns";
}

INSTANTIATE_TEST_SUITE_P(SizesAndResolutions, Columns,
                         ::testing::Combine(::testing::Range(6, 25),
                                            ::testing::Values(96, 300, 600, 1200),
                                            ::testing::Values(0, 1)),
                         [](const auto &info) {
                             return std::to_string(std::get<0>(info.param)) + "pt_"
                                    + std::to_string(std::get<1>(info.param)) + "dpi_"
                                    + (std::get<2>(info.param) ? "graphic" : "font");
                         });

// Lines drawn over each other into a PDF, as DOS programs print them: the
// text drawn first keeps all its ink.
struct OverCase {
    const char *name;
    int stretch;
    int lineSize;
    std::string first;  // "Suma" in PICA
    std::string second; // drawn over it: on the same line after CR, or the next line
    bool sameLine;
};

class InkOnly : public ::testing::TestWithParam<OverCase> {};

constexpr int kDpi = 300;

// The PDF rendered at its own resolution, in grey.
QImage Rendered(const QString &pdf, int page, const QTemporaryDir &dir)
{
    const QString number = QString::number(page);
    const QString root = dir.filePath(QStringLiteral("page"));
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-gray"),
                   QStringLiteral("-singlefile"), QStringLiteral("-f"), number,
                   QStringLiteral("-l"), number, pdf, root});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QImage();
    return QImage(root + QStringLiteral(".pgm"));
}

TEST_P(InkOnly, TextDrawnBeforeKeepsItsInk)
{
    const OverCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("over.pdf"));
    QRect box;
    {
        PdfCanvasDevice device(pdf, kDpi);
        ASSERT_TRUE(device.Begin()) << device.ErrorString().toStdString();
        TxtDoc doc;
        UseFace(doc, 12);
        doc.stretch = c.stretch;
        doc.lineSize = c.lineSize;
        doc.offsetX = 20;
        doc.offsetY = 20;
        // Page 1: the first text alone; page 2: with the second drawn over it.
        for (int page = 1; page <= 2; ++page) {
            if (page == 2)
                device.NewPage();
            doc.BeginDraw(&device.GetCanvas());
            doc.NextLine(1);
            doc.line = c.first;
            doc.RenderLine();
            const TextMetrics &m = doc.slots[Slot::PICA].metrics;
            box = QRect(doc.leftPx, doc.topPx, doc.x, m.tmHeight);
            if (page == 2) {
                if (!c.sameLine)
                    doc.NextLine(0);
                doc.line = c.second;
                doc.RenderLine();
            }
        }
        ASSERT_TRUE(device.End()) << device.ErrorString().toStdString();
    }
    const QImage alone = Rendered(pdf, 1, dir);
    const QImage over = Rendered(pdf, 2, dir);
    ASSERT_FALSE(alone.isNull()) << "pdftoppm failed";
    ASSERT_EQ(over.size(), alone.size());

    int ink = 0;
    int lost = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (!IsInk(alone.pixel(x, y)))
                continue;
            ++ink;
            lost += !IsInk(over.pixel(x, y));
        }
    }
    EXPECT_GT(ink, 0);
    EXPECT_EQ(lost, 0) << "of " << ink << " pixels of ink";
    // The second text did reach the box, or the test proves nothing.
    int added = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            added += IsInk(over.pixel(x, y)) && !IsInk(alone.pixel(x, y));
    EXPECT_GT(added, 0);
}

const OverCase kOverCases[] = {
    {"UnderlinedAfterCarriageReturn", 0, 80, "Suma", "\r____", true},
    {"UnderlinedAfterCarriageReturnStretched", 1, 78, "Suma", "\r____", true},
    {"HighLineUnderPicaLine", 0, 80, "Suma", "\x10HIGH", false},
    {"HighLineUnderPicaLineStretched", 1, 78, "Suma", "\x10HIGH", false},
    {"BigLineUnderPicaLine", 1, 80, "Suma",
     "\x0f\x10"
     "BIG",
     false},
};

INSTANTIATE_TEST_SUITE_P(Pdf, InkOnly, ::testing::ValuesIn(kOverCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return WithSkips(RUN_ALL_TESTS());
}
