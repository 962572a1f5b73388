// Opening the history: 10,000 records read from their log and shown in the
// history window, sorted newest first. The goal is under 300 ms.

#include "app/historywindow.h"
#include "service/history.h"
#include "settings/settings.h"

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/stat.h>

namespace {

constexpr int kRecords = 10000;

// A log of kRecords records in a temporary pattern folder, made once.
const QTemporaryDir &History()
{
    static QTemporaryDir dir;
    // The static flag builds the log only once, and the static directory lives until exit, so
    // every benchmark reads the same records.
    static bool made = false;
    if (!made) {
        made = true;
        const std::string folder = dir.path().toStdString();
        const std::string hidden = folder + "/.velotyp";
        mkdir(hidden.c_str(), 0700);
        for (int i = 0; i < kRecords; ++i) {
            HistoryRecord r;
            // Times step by 60 s from a fixed base, so the records are distinct and already
            // ordered; queued names cycle over 97 files and pages over 1 to 12.
            r.time = 1'700'000'000 + i * 60;
            r.queuedName = folder + "/list" + std::to_string(i % 97) + ".prn";
            r.bytes = 4096 + i;
            r.pages = 1 + i % 12;
            r.printer = "Kancelária";
            r.claimedName = std::to_string(r.time) + "-list.prn";
            AppendHistory(hidden, &r);
        }
        // Path1 then names the folder the log was written under, with the settings reset first so
        // no other pattern remains.
        ResetSettings();
        Setting(Key::Path1).text = folder + "/*.prn";
    }
    return dir;
}

void BM_ReadAllHistory(benchmark::State &state)
{
    History();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadAllHistory().size());
    state.counters["records"] = kRecords;
}
BENCHMARK(BM_ReadAllHistory)->Unit(benchmark::kMillisecond);

void BM_OpenHistoryWindow(benchmark::State &state)
{
    History();
    for (auto _ : state) {
        // A new window each iteration, so every timing includes reading and sorting the log;
        // processEvents lets the showing run before the row count is read.
        TfrmHistory window;
        window.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.tblHistory->model()->rowCount());
    }
    state.counters["records"] = kRecords;
}
BENCHMARK(BM_OpenHistoryWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless the environment already chooses a platform, so the benchmark runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
