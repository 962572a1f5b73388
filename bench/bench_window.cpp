// Responsiveness of the main window while a long job prints: the job lets the
// window process its messages after every line, so the longest gap between two
// of those calls is the longest the window can be unresponsive. Measured at
// 1200 dpi into a real PDF, in font mode and in graphic mode, through the
// window's own poll tick.
//
// Counters: max_gap_ms (longest gap), p99_gap_ms, lines (message processing
// calls during the job), pages.
//
// BM_LongLineJob prints files without a line feed the same way, into the PDF
// writer the PDF printer uses: 10 MB and 1 GB of words, and a sparse file of
// 2 GB (a page of text, then a hole read as NUL bytes). Counters: max_gap_ms,
// peak_rss_mb (the process's peak resident size during the job), pages. The
// files go to TMPDIR (1 GB of it for a moment); run one with
// --benchmark_filter=BM_LongLineJob/kind:1 to time it alone.

#include "app/velotypmain.h"
#include "pdf/pdfwriter.h"
#include "pdfcanvasdevice.h"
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
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDpi = 1200;
constexpr int kPages = 20;

// A printer that writes every job as a PDF at 1200 dpi, through Qt's engine
// (PdfCanvasDevice) or the project's own writer (PdfWriter).
template <typename Device>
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
        device_ = std::make_unique<Device>(fileName_, kDpi);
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
    std::unique_ptr<Device> device_;
};

// The window with its message processing timed.
class TimedWindow : public TfrmMain {
public:
    using TfrmMain::TfrmMain;
    void ProcessMessages() override
    {
        const Clock::time_point now = Clock::now();
        if (last != Clock::time_point())
            maxGapMs =
                std::max(maxGapMs, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        if (keepStamps)
            stamps.push_back(now);
        TfrmMain::ProcessMessages();
    }
    std::vector<Clock::time_point> stamps;
    // A job of millions of lines keeps only its longest gap: the stamps
    // would take more memory than the job.
    bool keepStamps = true;
    Clock::time_point last;
    double maxGapMs = 0;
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

    Pdf1200Printer<PdfCanvasDevice> printer(dir.path() + u"/out.pdf"_s);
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

// Words and blanks without a line feed, size bytes, written a megabyte at a time.
void WriteEndlessLine(int fd, long long size)
{
    static const std::string words = [] {
        std::string s;
        const char *list[] = {"tlac ", "subor ", "strana ", "suma ", "faktura ", "polozka "};
        for (int i = 0; s.size() < (1 << 20); ++i)
            s += list[i % 6];
        s.resize(1 << 20);
        return s;
    }();
    for (long long left = size; left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<long long>(left, (1 << 20)));
        if (write(fd, words.data(), n) != static_cast<ssize_t>(n))
            return;
        left -= static_cast<long long>(n);
    }
}

long long StatusKb(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(std::string(key).size()));
    return 0;
}

// kind 0: 10 MB of words; 1: 1 GB of words; 2: 2 GB sparse.
void BM_LongLineJob(benchmark::State &state)
{
    const int kind = static_cast<int>(state.range(0));
    const bool graphicMode = state.range(1) != 0;
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    const std::string ini = folder + "velotyp.ini";
    std::ofstream(ini) << "[Path]\nPath1=" << folder << "*.prn\n[System]\nTimer=0\nCodepage=852\n"
                       << "Stretch=" << (graphicMode ? 1 : 0) << "\nLineSize=78\n";

    Pdf1200Printer<PdfWriter> printer(dir.path() + u"/out.pdf"_s);
    TimedWindow window(printer);
    window.keepStamps = false;
    Settings().iniPath = ini;
    window.FormCreate();

    long long peakKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string file = folder + "long.prn";
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool written = fd >= 0;
        if (kind == 2) {
            std::string page;
            for (int line = 0; line < 60; ++line)
                page += std::string(79, 'x') + "\n";
            written = written && write(fd, page.data(), page.size()) == ssize_t(page.size())
                      && ftruncate(fd, 2LL << 30) == 0 && lseek(fd, 0, SEEK_END) > 0;
            WriteEndlessLine(fd, 80);
        } else {
            WriteEndlessLine(fd, kind == 0 ? 10LL << 20 : 1LL << 30);
        }
        close(fd);
        if (!written) {
            state.SkipWithError("cannot write the print file");
            break;
        }
        const timespec past[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
        utimensat(AT_FDCWD, file.c_str(), past, 0);
        window.last = Clock::time_point();
        window.maxGapMs = 0;
        // Resets the peak resident size to the present one.
        std::ofstream("/proc/self/clear_refs") << "5";
        state.ResumeTiming();

        window.ScanAndPrint();

        state.PauseTiming();
        peakKb = std::max(peakKb, StatusKb("VmHWM:"));
        if (window.Queue().RowCount() != 1)
            state.SkipWithError("the file was not printed");
        state.ResumeTiming();
    }
    state.counters["max_gap_ms"] = window.maxGapMs;
    state.counters["peak_rss_mb"] = static_cast<double>(peakKb) / 1024;
    state.counters["pages"] = printer.pages;
}

// The first tick over a folder of 100,000 small print files, with the window
// shown: every file is queued into the real table, and the first one printed.
// Counters: max_gap_ms, rows, rss_before_mb and rss_after_mb (resident size
// before and after the tick), peak_rss_mb.
void BM_FirstTickHundredThousandFiles(benchmark::State &state)
{
    constexpr int kFiles = 100000;
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    const std::string ini = folder + "velotyp.ini";
    std::ofstream(ini) << "[Path]\nPath1=" << folder << "*.prn\n[System]\nTimer=0\nCodepage=852\n";
    const timespec past[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    for (int i = 0; i < kFiles; ++i) {
        const std::string file = folder + "LIST" + std::to_string(100000 + i) + ".PRN";
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written = fd >= 0 && write(fd, "riadok\n", 7) == 7;
        if (fd >= 0) {
            futimens(fd, past);
            close(fd);
        }
        if (!written) {
            state.SkipWithError("cannot write the print files");
            return;
        }
    }

    Pdf1200Printer<PdfWriter> printer(dir.path() + u"/out.pdf"_s);
    TimedWindow window(printer);
    Settings().iniPath = ini;
    window.FormCreate();
    window.show();
    QCoreApplication::processEvents();

    std::vector<double> gaps;
    long long before = 0, after = 0, peak = 0;
    for (auto _ : state) {
        before = StatusKb("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";
        window.stamps.clear();
        window.stamps.push_back(Clock::now());
        window.ScanAndPrint();
        window.stamps.push_back(Clock::now());
        after = StatusKb("VmRSS:");
        peak = StatusKb("VmHWM:");
    }
    for (std::size_t i = 1; i < window.stamps.size(); ++i)
        gaps.push_back(
            std::chrono::duration<double, std::milli>(window.stamps[i] - window.stamps[i - 1])
                .count());
    std::sort(gaps.begin(), gaps.end());
    if (!gaps.empty())
        state.counters["max_gap_ms"] = gaps.back();
    state.counters["rows"] = window.Queue().RowCount() - 1;
    state.counters["rss_before_mb"] = static_cast<double>(before) / 1024;
    state.counters["rss_after_mb"] = static_cast<double>(after) / 1024;
    state.counters["peak_rss_mb"] = static_cast<double>(peak) / 1024;
}

BENCHMARK(BM_FirstTickHundredThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_LongLineJob)
    ->ArgNames({"kind", "graphic"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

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
