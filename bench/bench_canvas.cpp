// Whole pages drawn on a 1200 dpi PDF canvas the way the document engine draws
// a print file: 66 lines of 80 columns, each line a run of 79 characters and a
// run of 1, measured and then drawn. Font mode draws each run as text; graphic
// mode draws each run on a bitmap stretched to 75 columns, with the Recorded and
// the Raster kind of bitmap.
//
// Reported: pages/s and PDF bytes per page (the output is counted, not kept).

#include "codepages/cp852.h"
#include "pdfcanvasdevice.h"

#include "countingdevice.h"

#include <benchmark/benchmark.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QIODevice>
#include <QPainter>
#include <QPdfWriter>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 66;
constexpr int kColumns = 80;
constexpr int kDpi = 1200;
const Font kPica{"Courier New", 12, false, false, false};

// Text of a listing: words of Slovak letters and digits, so that runs repeat
// only as often as they would in a real print file.
std::vector<std::string> MakeLines(int count)
{
    static const char letters[] = "abcdeilmnoprstuvyz0123456789\xA0\x9F\xE7\x9C\xEC\xA7\x82\xA1";
    std::mt19937 random(852);
    std::uniform_int_distribution<int> pick(0, int(sizeof letters) - 2);
    std::uniform_int_distribution<int> word(2, 9);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        std::string line;
        while (int(line.size()) < kColumns) {
            for (int n = word(random); n > 0 && int(line.size()) < kColumns; --n)
                line += letters[pick(random)];
            if (int(line.size()) < kColumns)
                line += ' ';
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

void DrawPageOfText(Canvas &canvas, const std::vector<std::string> &lines, std::size_t &next)
{
    const int pitch = kDpi / 6;
    for (int row = 0; row < kLines; ++row) {
        const std::string &line = lines[next++ % lines.size()];
        int x = 0;
        for (std::string_view run :
             {std::string_view(line).substr(0, 79), std::string_view(line).substr(79)}) {
            canvas.SetFont(kPica);
            const QSize extent = canvas.TextExtent(run);
            canvas.TextOut(x, row * pitch, run);
            x += extent.width();
        }
    }
}

void DrawPageOfBitmaps(Canvas &canvas, const std::vector<std::string> &lines, std::size_t &next)
{
    const int pitch = kDpi / 6;
    for (int row = 0; row < kLines; ++row) {
        const std::string &line = lines[next++ % lines.size()];
        int x = 0;
        for (std::string_view run :
             {std::string_view(line).substr(0, 79), std::string_view(line).substr(79)}) {
            canvas.SetFont(kPica);
            const QSize extent = canvas.TextExtent(run);
            const TextMetrics m = canvas.GetTextMetrics();
            std::unique_ptr<Bitmap> bitmap = canvas.CreateBitmap();
            bitmap->SetSize(extent.width(), extent.height());
            bitmap->SetPixelsPerInch(std::min(m.tmDigitizedAspectX, m.tmDigitizedAspectY));
            bitmap->GetCanvas().SetFont(kPica);
            bitmap->GetCanvas().TextOut(0, 0, run);
            const int width = int(extent.width() * 0.9375);
            const QRect rect(x, row * pitch, width, extent.height());
            if (row == 0)
                canvas.StretchDraw(QRect(0, 0, 0, 0), *bitmap);
            canvas.StretchDraw(rect, *bitmap);
            x += width;
        }
    }
}

template <typename DrawPage>
void Pages(benchmark::State &state, BitmapKind kind, DrawPage drawPage)
{
    const std::vector<std::string> lines = MakeLines(997);
    std::size_t next = 0;
    CountingDevice out;
    out.open(QIODevice::WriteOnly);
    PdfCanvasDevice pdf(&out, kDpi);
    if (!pdf.Begin()) {
        state.SkipWithError("the PDF document could not be started");
        return;
    }
    pdf.GetCanvas().SetBitmapKind(kind);
    std::int64_t pages = 0;
    for (auto _ : state) {
        if (pages > 0)
            pdf.NewPage();
        drawPage(pdf.GetCanvas(), lines, next);
        ++pages;
    }
    pdf.End();
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
    state.counters["bytes/page"] = double(out.written) / double(std::max<std::int64_t>(pages, 1));
}

void FontMode(benchmark::State &state) { Pages(state, BitmapKind::Recorded, DrawPageOfText); }
void GraphicMode(benchmark::State &state) { Pages(state, BitmapKind::Recorded, DrawPageOfBitmaps); }
void GraphicModeRaster(benchmark::State &state)
{
    Pages(state, BitmapKind::Raster, DrawPageOfBitmaps);
}

// The same pages with QPainter::drawText, for comparison: what the canvas
// saves by drawing its own glyph runs.
void PlainDrawText(benchmark::State &state)
{
    const std::vector<std::string> lines = MakeLines(997);
    std::size_t next = 0;
    CountingDevice out;
    out.open(QIODevice::WriteOnly);
    QPdfWriter writer(&out);
    writer.setResolution(kDpi);
    QPainter painter(&writer);
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(200);
    painter.setFont(font);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    const int ascent = QFontMetrics(font, &writer).ascent();
    std::int64_t pages = 0;
    for (auto _ : state) {
        if (pages > 0)
            writer.newPage();
        for (int row = 0; row < kLines; ++row) {
            const QString line = Cp852ToString(lines[next++ % lines.size()]);
            const int width = painter.fontMetrics().horizontalAdvance(line.left(79));
            painter.drawText(0, row * kDpi / 6 + ascent, line.left(79));
            painter.drawText(width, row * kDpi / 6 + ascent, line.mid(79));
        }
        ++pages;
    }
    painter.end();
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
    state.counters["bytes/page"] = double(out.written) / double(std::max<std::int64_t>(pages, 1));
}

// Measuring alone: what the engine pays for each run it cuts.
void TextExtentOfRun(benchmark::State &state)
{
    CountingDevice out;
    out.open(QIODevice::WriteOnly);
    PdfCanvasDevice pdf(&out, kDpi);
    pdf.Begin();
    Canvas &canvas = pdf.GetCanvas();
    const std::string run = MakeLines(1)[0].substr(0, 79);
    for (auto _ : state) {
        canvas.SetFont(kPica);
        benchmark::DoNotOptimize(canvas.TextExtent(run));
    }
    pdf.End();
}

} // namespace

BENCHMARK(FontMode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(GraphicMode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(GraphicModeRaster)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PlainDrawText)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(TextExtentOfRun);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
