// Opening a 1,000-page print file in "Náhľad": how long until the first page
// shows, until the pages are counted, and until the last page shows after
// End. The window's thread only waits for messages meanwhile; the drawing
// runs on the preview's own thread.
//
// Counters: first_page_ms, counted_ms (from opening), last_page_ms (from End),
// peak_rss_mb (the process's peak resident size).

#include "app/previewwindow.h"
#include "settings/settings.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>

using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPages = 1000;
constexpr int kLinesPerPage = 60;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processes the window's messages until done() holds.
void WaitFor(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

double PeakRssMb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

void BM_OpenThousandPages(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"report.txt"_s);
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        for (int page = 1; page <= kPages; ++page) {
            for (int line = 1; line <= kLinesPerPage; ++line)
                file.write(QByteArray("Strana ") + QByteArray::number(page) + ", riadok "
                           + QByteArray::number(line) + "   1234,56   Bratislava\r\n");
            file.write("\x0c");
        }
    }
    for (auto _ : state) {
        const Clock::time_point open = Clock::now();
        TfrmPreview preview(path.toStdString(), u"report.txt"_s, 96);
        preview.show();
        WaitFor([&] { return preview.PageShown(); });
        state.counters["first_page_ms"] = MsSince(open);
        WaitFor([&] { return preview.PageCount() != 0; });
        state.counters["counted_ms"] = MsSince(open);
        state.counters["pages"] = preview.PageCount();
        const Clock::time_point end = Clock::now();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
        QCoreApplication::sendEvent(&preview, &key);
        WaitFor([&] { return preview.PageShown(); });
        state.counters["last_page_ms"] = MsSince(end);
    }
    state.counters["peak_rss_mb"] = PeakRssMb();
}

BENCHMARK(BM_OpenThousandPages)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ResetSettings();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
