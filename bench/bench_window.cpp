// Responsiveness of the main window while a long job prints: the job lets the
// window process its messages after every line, so the longest gap between two
// of those calls is the longest the window can be unresponsive. Measured at
// 1200 dpi into a real PDF, in font mode and in graphic mode, through the
// window's own poll tick.
//
// Counters: max_gap_ms (longest gap), p99_gap_ms, lines (message processing
// calls during the job), pages.

#include "app/VelotypMain.h"
#include "platform/pdfcanvasdevice.h"
#include "platform/platformerror.h"
#include "platform/printer.h"
#include "service/pollservice.h"
#include "settings/settings.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDpi = 1200;
constexpr int kPages = 20;

// A printer that writes every job as a PDF at 1200 dpi.
class Pdf1200Printer : public Printer {
public:
    explicit Pdf1200Printer(QString fileName) : fileName_(std::move(fileName)) {}
    QStringList Printers() override { return {u"PDF"_s}; }
    int PrinterIndex() override { return 0; }
    void SetPrinterIndex(int) override {}
    void Refresh() override {}
    void SetTitle(const QString &title) override { title_ = title; }
    QString Title() const override { return title_; }
    void BeginDoc() override
    {
        device_ = std::make_unique<PdfCanvasDevice>(fileName_, kDpi);
        if (!device_->Begin())
            throw PlatformError(device_->ErrorString().toStdString());
        pages = 1;
    }
    void NewPage() override
    {
        device_->NewPage();
        ++pages;
    }
    void EndDoc() override
    {
        if (!device_->End())
            throw PlatformError(device_->ErrorString().toStdString());
        device_.reset();
    }
    void Abort() override { device_.reset(); }
    bool Printing() const override { return device_ != nullptr; }
    Canvas &GetCanvas() override { return device_->GetCanvas(); }
    int PageHeight() override { return device_->PageHeight(); }
    int PageWidth() override { return device_->PageWidth(); }

    int pages = 0;

private:
    QString fileName_;
    QString title_;
    std::unique_ptr<PdfCanvasDevice> device_;
};

// The window with its message processing timed.
class TimedWindow : public TfrmMain {
public:
    using TfrmMain::TfrmMain;
    void ProcessMessages() override
    {
        stamps.push_back(Clock::now());
        TfrmMain::ProcessMessages();
    }
    std::vector<Clock::time_point> stamps;
};

// kPages sheets of 66 lines: a BIG heading (the slowest style, its glyphs far
// above the glyph cache's size), bold words and Latin 2 letters, form feeds
// between the sheets.
std::string LongPrintFile()
{
    const std::string slovak =
        "\x96\xe7\x9f\x9c\xa7\xec\xa0\xa1\x82\xa3\x84\xe5\x93"; // ľšč..ô in 852
    std::string text;
    for (int page = 1; page <= kPages; ++page) {
        text += "\x0f\x10Strana " + std::to_string(page) + "\x0e\n";
        for (int line = 2; line <= 66; ++line) {
            std::string row = "Riadok " + std::to_string(line) + " \x02tu\x02n\x82 " + slovak + " ";
            while (row.size() < 80)
                row += static_cast<char>('a' + row.size() % 26);
            text += row + "\n";
        }
        text += "\f";
    }
    return text;
}

void BM_JobResponsiveness(benchmark::State &state)
{
    const bool graphicMode = state.range(0) != 0;
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    const std::string ini = folder + "velotyp.ini";
    std::ofstream(ini) << "[Path]\nPath1=" << folder << "*.prn\n[System]\nTimer=0\nCodepage=852\n"
                       << "Stretch=" << (graphicMode ? 1 : 0) << "\n";
    const std::string contents = LongPrintFile();

    Pdf1200Printer printer(dir.path() + u"/out.pdf"_s);
    TimedWindow window(printer);
    Settings().iniPath = ini;
    window.FormCreate();

    std::vector<double> gaps;
    int lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string file = folder + "long.prn";
        std::ofstream(file, std::ios::binary) << contents;
        // Old enough to print at once.
        const timespec past[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
        utimensat(AT_FDCWD, file.c_str(), past, 0);
        window.stamps.clear();
        state.ResumeTiming();

        window.ScanAndPrint();

        state.PauseTiming();
        for (std::size_t i = 1; i < window.stamps.size(); ++i)
            gaps.push_back(
                std::chrono::duration<double, std::milli>(window.stamps[i] - window.stamps[i - 1])
                    .count());
        lines = static_cast<int>(window.stamps.size());
        if (window.Queue().RowCount() != 1)
            state.SkipWithError("the file was not printed");
        state.ResumeTiming();
    }
    std::sort(gaps.begin(), gaps.end());
    if (!gaps.empty()) {
        state.counters["max_gap_ms"] = gaps.back();
        state.counters["p99_gap_ms"] = gaps[gaps.size() * 99 / 100];
    }
    state.counters["lines"] = lines;
    state.counters["pages"] = printer.pages;
}

BENCHMARK(BM_JobResponsiveness)
    ->ArgName("graphic")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
