// The poll tick's scan: five patterns over folders of 10,000 files each, 1,000
// of them matching, with the queue already holding every match; and a small
// folder of 100 matching files. Printing is paused, so only scanning and the
// queue's de-duplication are measured.

#include "platform/printer.h"
#include "platform/timer.h"
#include "service/pollservice.h"
#include "service/queuegrid.h"
#include "service/servicehost.h"
#include "settings/settings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Answers Paused to every query, so ScanAndPrint fills the queue but starts no job; it keeps the
// latest status caption in last.
class PausedHost : public ServiceHost {
public:
    PauseState IsPaused() override { return PauseState::Paused; }
    void SetPaused(PauseState) override {}
    bool Closing() override { return false; }
    TrayImageId TrayImage() override { return TrayImageId::Paused; }
    void SetTrayImage(TrayImageId) override {}
    void ShowTrayState() override {}
    void SetStatusCaption(const QString &caption) override { last = caption; }
    void ProcessMessages() override {}
    void Sleep(int) override {}
    QString last;
};

// Holds the queue table in two parallel vectors, and row 0 is the header row, so RowCount is
// always one more than the number of queued files; RunQueuedTick relies on that when it checks
// expectedRows + 1.
class VectorGrid : public QueueGrid {
public:
    int RowCount() const override { return int(names.size()); }
    void SetRowCount(int rows) override
    {
        // Both vectors are resized together so a row's name and size stay at the same index; new
        // rows start empty.
        names.resize(std::size_t(rows));
        sizes.resize(std::size_t(rows));
    }
    int FixedRows() const override { return fixed; }
    void SetFixedRows(int rows) override { fixed = rows; }
    std::string Name(int row) const override { return names[std::size_t(row)]; }
    QString Size(int row) const override { return sizes[std::size_t(row)]; }
    void SetRow(int row, const std::string &name, const QString &size) override
    {
        names[std::size_t(row)] = name;
        sizes[std::size_t(row)] = size;
    }
    void DeleteRow(int row) override
    {
        // The row must exist; erasing from both vectors keeps the later rows paired.
        names.erase(names.begin() + row);
        sizes.erase(sizes.begin() + row);
    }
    int SelectedRow() const override { return -1; }
    void SetSelectedRow(int) override {}
    // A fixed 7 units per character makes widths independent of any font; for example, "kB"
    // measures 14.
    int TextWidth(const QString &text) const override { return 7 * int(text.size()); }
    int ClientWidth() const override { return 421; }
    void SetColumnWidth(int, int) override {}

    // The header row, present before any scan.
    std::vector<std::string> names{"Súbor"};
    std::vector<QString> sizes{QStringLiteral("kB")};
    int fixed = 0;
};

// Schedules nothing, so a scan runs only when the benchmark itself calls ScanAndPrint.
class NoTimer : public TickTimer {
public:
    int Start(int) override { return 0; }
    void Stop(int) override {}
    void Soon(int) override {}
};

// Printing is paused: any use of the printer is a fault of the benchmark.
class NoPrinter : public Printer {
public:
    QStringList Printers() override { return {}; }
    // Every call that would start a job or hand out a canvas throws std::logic_error, which ends
    // the run instead of letting it measure printing.
    int PrinterIndex() override { throw std::logic_error("no printing while benchmarking"); }
    void SetPrinterIndex(int) override {}
    void Refresh() override {}
    void SetTitle(const QString &) override {}
    QString Title() const override { return {}; }
    void BeginDoc() override { throw std::logic_error("no printing while benchmarking"); }
    void NewPage() override {}
    void EndDoc() override {}
    void Abort() override {}
    bool Printing() const override { return false; }
    Canvas &GetCanvas() override { throw std::logic_error("no printing while benchmarking"); }
    int PageHeight() override { return 0; }
    int PageWidth() override { return 0; }
};

// Folders of empty files, made once and removed at exit.
class Folders {
public:
    Folders()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velotyp-bench-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the string's own buffer, which is why root_ is taken from
        // pattern only afterwards.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        root_ = pattern;
    }
    ~Folders()
    {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // A folder of total files of which matching end in ".prn"; its pattern.
    std::string Make(const std::string &name, int total, int matching)
    {
        const std::string folder = root_ + "/" + name + "/";
        std::filesystem::create_directory(folder);
        for (int i = 0; i < total; ++i) {
            // Every (total / matching)-th file is a match: 10,000 files with 1,000 matching gives
            // files 0, 10, …, 9990, and 100 with 100 gives every file. The names end in upper-case
            // .PRN while the pattern is *.prn, so the counts checked later hold only if the scan
            // ignores case.
            const std::string file = folder + "LIST" + std::to_string(i)
                                     + (i % (total / matching) == 0 ? ".PRN" : ".txt");
            // The file is only created and closed, so it stays empty.
            const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0)
                throw std::runtime_error("cannot make " + file);
            close(fd);
        }
        return folder + "*.prn";
    }

private:
    std::string root_;
};

Folders &TheFolders()
{
    // The folders are made on first use and removed by the destructor at program exit, so every
    // benchmark shares them.
    static Folders folders;
    return folders;
}

void SetPatterns(const std::vector<std::string> &patterns)
{
    // This fills the five consecutive pattern keys from Path1. Keys without a pattern get an empty
    // string, so patterns left by an earlier benchmark do not linger.
    for (int i = 0; i < 5; ++i)
        Setting(SettingId(Key::Path1 + i)).text =
            i < int(patterns.size()) ? patterns[std::size_t(i)] : std::string();
}

const std::vector<std::string> &LargePatterns()
{
    // This builds five folders once: 5 × 1,000 matches gives the 5,000 rows the queued tick
    // expects.
    static const std::vector<std::string> patterns = [] {
        std::vector<std::string> p;
        for (int i = 0; i < 5; ++i)
            p.push_back(TheFolders().Make("large" + std::to_string(i), 10000, 1000));
        return p;
    }();
    return patterns;
}

const std::vector<std::string> &SmallPatterns()
{
    static const std::vector<std::string> patterns{TheFolders().Make("small", 100, 100)};
    return patterns;
}

// A tick that finds nothing new: every match is queued already.
void RunQueuedTick(benchmark::State &state, const std::vector<std::string> &patterns,
                   int expectedRows)
{
    SetPatterns(patterns);
    PausedHost host;
    VectorGrid grid;
    NoTimer timer;
    NoPrinter printer;
    PollService service(host, grid, timer, printer);
    // This untimed first tick queues every match, so each timed tick finds nothing new.
    service.ScanAndPrint();
    if (grid.RowCount() != expectedRows + 1) {
        state.SkipWithError("the queue does not hold every match");
        return;
    }
    for (auto _ : state)
        service.ScanAndPrint();
    // This drops the header row from the count.
    state.counters["queued"] = double(grid.RowCount() - 1);
}

void BM_TickFivePatternsAllQueued(benchmark::State &state)
{
    RunQueuedTick(state, LargePatterns(), 5000);
}
BENCHMARK(BM_TickFivePatternsAllQueued)->Unit(benchmark::kMillisecond);

void BM_TickHundredFilesAllQueued(benchmark::State &state)
{
    RunQueuedTick(state, SmallPatterns(), 100);
}
BENCHMARK(BM_TickHundredFilesAllQueued)->Unit(benchmark::kMillisecond);

// The first tick over the large folders: every match is new and appended.
void BM_TickFivePatternsAllNew(benchmark::State &state)
{
    SetPatterns(LargePatterns());
    // A fresh grid and service in each iteration make every tick start from an empty queue; their
    // construction is timed too.
    for (auto _ : state) {
        PausedHost host;
        VectorGrid grid;
        NoTimer timer;
        NoPrinter printer;
        PollService service(host, grid, timer, printer);
        service.ScanAndPrint();
        // This keeps the filled queue observable so the work is not optimised away.
        benchmark::DoNotOptimize(grid.names.data());
    }
}
BENCHMARK(BM_TickFivePatternsAllNew)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
