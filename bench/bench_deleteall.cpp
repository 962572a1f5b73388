// "Zmazať všetky súbory" over a queue of 10,000 and 100,000 small print files,
// with the window shown and printing paused: the files are queued by a tick,
// the question is answered yes, and the event loop runs until the queue is
// empty. A timer asks for the window every 0 ms meanwhile, as a key press
// would; the longest wait between two of its turns is how long the window
// could leave the user unanswered.
//
// Counters: files, total_s (from the answer to the empty queue), files_per_s,
// max_gap_ms and p99_gap_ms (waits of the window's turns), turns.

#include "app/velotypmain.h"
#include "platform/messages.h"
#include "platform/printer.h"
#include "service/pollservice.h"
#include "settings/settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Never prints: printing stays paused throughout.
class IdlePrinter : public Printer {
public:
    QStringList Printers() override { return {u"PDF"_s}; }
    int PrinterIndex() override { return 0; }
    void SetPrinterIndex(int) override {}
    void Refresh() override {}
    void SetTitle(const QString &title) override { title_ = title; }
    QString Title() const override { return title_; }
    void BeginDoc() override {}
    void NewPage() override {}
    void EndDoc() override {}
    void Abort() override {}
    bool Printing() const override { return false; }
    Canvas &GetCanvas() override { std::abort(); }
    int PageHeight() override { return 1000; }
    int PageWidth() override { return 0; }

private:
    QString title_;
};

// Answers yes to the question "Zmazať všetky súbory" asks.
class YesBoxes : public MessageBoxes {
public:
    MsgAnswer Show(const QString &, const QString &, MsgButtons buttons, MsgIcon) override
    {
        return buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    }
    void Beep() override {}
};

bool WriteFiles(const std::string &folder, int files)
{
    const timespec past[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    for (int i = 0; i < files; ++i) {
        const std::string file = folder + "LIST" + std::to_string(100000 + i) + ".PRN";
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written = fd >= 0 && write(fd, "riadok\n", 7) == 7;
        if (fd >= 0) {
            futimens(fd, past);
            close(fd);
        }
        if (!written)
            return false;
    }
    return true;
}

void BM_DeleteAllFiles(benchmark::State &state)
{
    const int files = static_cast<int>(state.range(0));
    YesBoxes boxes;
    SetMessages(&boxes);
    std::vector<double> gaps;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString() + "/";
        const std::string ini = folder + "velotyp.ini";
        std::ofstream(ini) << "[Path]\nPath1=" << folder << "*.prn\n[System]\nTimer=0\n";
        if (!WriteFiles(folder, files)) {
            state.SkipWithError("cannot write the print files");
            break;
        }
        IdlePrinter printer;
        TfrmMain window(printer);
        Settings().iniPath = ini;
        window.FormCreate();
        window.SetPaused(PauseState::Paused);
        window.show();
        window.ScanAndPrint();
        if (window.Queue().RowCount() - 1 != files) {
            state.SkipWithError("not every file was queued");
            break;
        }
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QTimer heartbeat;
        heartbeat.setInterval(0);
        qint64 last = clock.nsecsElapsed();
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            gaps.push_back(double(now - last) / 1e6);
            last = now;
            if (window.Queue().RowCount() <= 1)
                loop.quit();
        });
        heartbeat.start();
        window.pmniDeleteAllClick();
        loop.exec();
        total += double(clock.nsecsElapsed()) / 1e9;

        state.PauseTiming();
        heartbeat.stop();
        window.close();
        state.ResumeTiming();
    }
    SetMessages(nullptr);
    std::sort(gaps.begin(), gaps.end());
    state.counters["files"] = files;
    state.counters["total_s"] = total / double(state.iterations());
    state.counters["files_per_s"] = total > 0 ? files * double(state.iterations()) / total : 0;
    if (!gaps.empty()) {
        state.counters["max_gap_ms"] = gaps.back();
        state.counters["p99_gap_ms"] = gaps[gaps.size() * 99 / 100];
    }
    state.counters["turns"] = double(gaps.size()) / double(state.iterations());
}

BENCHMARK(BM_DeleteAllFiles)
    ->ArgName("files")
    ->Arg(10000)
    ->Arg(100000)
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
