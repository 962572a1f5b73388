// RenderLine on a 1200 dpi PDF canvas: lines of 80 columns with PICA, CONDENS,
// ELITE and bold pieces, drawn and advanced as the print job does, in font mode
// and in graphic mode (at 80 columns PICA goes straight to the canvas and the
// narrowed styles become stretched bitmaps; at 75 columns every run does).
//
// Reported: lines/s and PDF bytes per page (the output is counted, not kept).
//
//   bench_renderline [--benchmark_filter=Graphic]

#include "engine/printdoc.h"

#include "pdfcanvasdevice.h"

#include "countingdevice.h"
#include "listingwords.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QIODevice>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kDpi = 1200;

// Kamenicky text of a listing: 40 columns PICA, 20 CONDENS, 12 ELITE with a bold
// word, 8 PICA; words vary so that runs repeat only as in a real file.
std::vector<std::string> MakeLines(int count)
{
    ListingWords text(895);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(text(40) + "\x03" + text(20) + "\x03\x01" + text(4) + "\x02" + text(4)
                        + "\x02" + text(4) + "\x01" + text(8) + "\r");
    return lines;
}

void Lines(benchmark::State &state, int stretch, int lineSize)
{
    const std::vector<std::string> lines = MakeLines(997);
    CountingDevice out;
    out.open(QIODevice::WriteOnly);
    PdfCanvasDevice pdf(&out, kDpi);
    if (!pdf.Begin()) {
        state.SkipWithError("the PDF document could not be started");
        return;
    }
    TxtDoc doc;
    static const int sizes[kSlotCount] = {12, 10, 7, 6, 12, 24, 24};
    for (int i = 0; i < kSlotCount; ++i) {
        doc.slots[i].face = "Courier New";
        doc.slots[i].size = sizes[i];
    }
    doc.codePage = CodePage::Kamenicky;
    doc.stretch = stretch;
    doc.lineSize = lineSize;
    doc.offsetX = 10;
    doc.offsetY = 10;
    doc.BeginDraw(&pdf.GetCanvas());
    doc.pageHeight = pdf.PageHeight();

    std::size_t next = 0;
    std::int64_t pages = 1;
    for (auto _ : state) {
        doc.line = lines[next++ % lines.size()];
        doc.RenderLine();
        if (!doc.NextLine(0)) {
            pdf.NewPage();
            doc.NextLine(1);
            ++pages;
        }
    }
    pdf.End();
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes/page"] = double(out.written) / double(pages);
    state.counters["pages"] = double(pages);
}

void FontMode(benchmark::State &state) { Lines(state, 0, 80); }
void GraphicMode(benchmark::State &state) { Lines(state, 1, 80); }
void GraphicMode75(benchmark::State &state) { Lines(state, 1, 75); }

} // namespace

// Enough lines for a few dozen pages, so that bytes per page are whole pages.
BENCHMARK(FontMode)->Unit(benchmark::kMicrosecond)->Iterations(3300);
BENCHMARK(GraphicMode)->Unit(benchmark::kMicrosecond)->Iterations(3300);
BENCHMARK(GraphicMode75)->Unit(benchmark::kMicrosecond)->Iterations(3300);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
