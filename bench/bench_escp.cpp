// The same report in the own control characters and in ESC/P, printed by the
// PDF writer the print jobs use at 1200 dpi in font mode and in graphic mode: 198 lines on three
// sheets of 80 columns with PICA, condensed, ELITE and bold pieces. The ESC/P
// reader should keep within 20% of the own codes' time in each mode.
//
// Reported: lines/s (the PDF output is counted, not kept).
//
//   bench_escp [--benchmark_filter=Font]

#include "engine/printdoc.h"
#include "engine/readers/escp.h"

#include "pdf/pdfwriter.h"

#include "countingdevice.h"
#include "listingreport.h"
#include "plainpages.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QIODevice>

#include <string>
#include <vector>

namespace {

constexpr int kDpi = 1200;

std::string EscpFile(const std::vector<std::vector<Piece>> &report)
{
    static const char *const kSelect[4] = {"\x1bP\x12\x1b"
                                           "F",
                                           "\x1bP\x0f\x1b"
                                           "F",
                                           "\x1bM\x12\x1b"
                                           "F",
                                           "\x1bM\x12\x1b"
                                           "E"};
    std::string file = "\x1b@";
    int n = 0;
    for (const auto &pieces : report) {
        for (const Piece &p : pieces)
            file += kSelect[p.style] + p.text;
        file += ++n % kLinesPerSheet ? "\r\n" : "\r\x0c";
    }
    return file;
}

void Prepare(TxtDoc &doc, int stretch)
{
    static const int sizes[kSlotCount] = {12, 10, 7, 6, 12, 24, 24};
    for (int i = 0; i < kSlotCount; ++i) {
        doc.slots[i].face = "Courier New";
        doc.slots[i].size = sizes[i];
    }
    doc.codePage = CodePage::Kamenicky;
    doc.stretch = stretch;
    doc.offsetX = 10;
    doc.offsetY = 10;
}

void Report(benchmark::State &state, int stretch, bool escp)
{
    const auto report = MakeReport();
    const std::vector<std::string> own = OwnLines(report);
    const std::string file = EscpFile(report);
    for (auto _ : state) {
        CountingDevice out;
        out.open(QIODevice::WriteOnly);
        PdfWriter pdf(&out, kDpi);
        if (!pdf.Begin()) {
            state.SkipWithError("the PDF document could not be started");
            return;
        }
        TxtDoc doc;
        Prepare(doc, stretch);
        doc.BeginDraw(&pdf.GetCanvas());
        doc.pageHeight = pdf.PageHeight();
        if (escp) {
            int sheets = 0;
            EscpReader reader(doc, file);
            reader.startSheet = [&] {
                if (sheets++)
                    pdf.NewPage();
            };
            while (reader.Next())
                continue;
        } else {
            doc.NextLine(1);
            for (int i = 0; i < kLines; ++i) {
                doc.line = own[std::size_t(i)];
                doc.RenderLine();
                if ((i + 1) % kLinesPerSheet == 0) {
                    pdf.NewPage();
                    doc.NextLine(1);
                } else {
                    doc.NextLine(0);
                }
            }
        }
        pdf.End();
    }
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations()) * kLines, benchmark::Counter::kIsRate);
}

void FontOwnCodes(benchmark::State &state) { Report(state, 0, false); }
void FontEscp(benchmark::State &state) { Report(state, 0, true); }
void GraphicOwnCodes(benchmark::State &state) { Report(state, 1, false); }

// Plain pages in font mode, as a print job reads them from a file.
void PlainOwnCodes(benchmark::State &state)
{
    PrintPlainPages<EscpReader>(state, kDpi, true, [](TxtDoc &doc) { Prepare(doc, 0); });
}
void PlainEscp(benchmark::State &state)
{
    PrintPlainPages<EscpReader>(state, kDpi, false, [](TxtDoc &doc) { Prepare(doc, 0); });
}
void GraphicEscp(benchmark::State &state) { Report(state, 1, true); }

} // namespace

BENCHMARK(FontOwnCodes)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(FontEscp)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(GraphicOwnCodes)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(GraphicEscp)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(PlainOwnCodes)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(PlainEscp)->Unit(benchmark::kMillisecond)->MinTime(2);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
