// The same report in the own control characters and in PCL, printed by the
// PDF writer the print jobs use at 1200 dpi in font mode and in graphic mode:
// 198 lines on three sheets of 80 columns with 10-pitch, 16.67-pitch,
// 12-pitch and bold pieces, each chosen by a font selection as laser printer
// drivers send them. The PCL reader should keep within 20% of the own codes'
// time in each mode.
//
// Reported: lines/s and the PDF's size (the output is counted, not kept).
//
//   bench_pcl [--benchmark_filter=Font]

#include "engine/printdoc.h"
#include "engine/readers/pcl.h"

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

// A PJL header, a reset, A4 with no top margin and 66 lines, then each
// piece after its full font selection, as a driver writes it.
std::string PclFile(const std::vector<std::vector<Piece>> &report)
{
    static const char *const kSelect[4] = {
        "\x1b(s0p10h12v0s0b3T",
        "\x1b(s0p16.67h8.5v0s0b0T",
        "\x1b(s0p12h10v0s0b3T",
        "\x1b(s0p12h10v0s3b3T",
    };
    std::string file = "\x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\n\x1b"
                       "E\x1b&l26a0o0e66F";
    int n = 0;
    for (const auto &pieces : report) {
        for (const Piece &p : pieces)
            file += kSelect[p.style] + p.text;
        file += ++n % kLinesPerSheet ? "\r\n" : "\r\x0c";
    }
    return file
           + "\x1b"
             "E\x1b%-12345X";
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

void Report(benchmark::State &state, int stretch, bool pcl)
{
    const auto report = MakeReport();
    const std::vector<std::string> own = OwnLines(report);
    const std::string file = PclFile(report);
    int sheetsPrinted = 0;
    qint64 bytes = 0;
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
        if (pcl) {
            int sheets = 0;
            PclReader reader(doc, file);
            reader.startSheet = [&] {
                if (sheets++)
                    pdf.NewPage();
            };
            while (reader.Next())
                continue;
            sheetsPrinted = sheets;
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
            sheetsPrinted = kLines / kLinesPerSheet;
        }
        pdf.End();
        bytes = out.written;
    }
    if (sheetsPrinted != kLines / kLinesPerSheet)
        state.SkipWithError("the report did not come out on three sheets");
    state.counters["pdf_bytes"] = double(bytes);
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations()) * kLines, benchmark::Counter::kIsRate);
}

void FontOwnCodes(benchmark::State &state) { Report(state, 0, false); }
void FontPcl(benchmark::State &state) { Report(state, 0, true); }
void GraphicOwnCodes(benchmark::State &state) { Report(state, 1, false); }

// Plain pages in font mode, as a print job reads them from a file.
void PlainOwnCodes(benchmark::State &state)
{
    PrintPlainPages<PclReader>(state, kDpi, true, [](TxtDoc &doc) { Prepare(doc, 0); });
}
void PlainPcl(benchmark::State &state)
{
    PrintPlainPages<PclReader>(state, kDpi, false, [](TxtDoc &doc) { Prepare(doc, 0); });
}
void GraphicPcl(benchmark::State &state) { Report(state, 1, true); }

} // namespace

BENCHMARK(FontOwnCodes)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(FontPcl)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(GraphicOwnCodes)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(GraphicPcl)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(PlainOwnCodes)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(PlainPcl)->Unit(benchmark::kMillisecond)->MinTime(2);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
