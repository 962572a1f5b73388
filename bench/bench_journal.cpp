// What the record of the job in flight costs: each job writes it (synced and
// renamed into place) before the hand-over, rewrites it once the printer has
// accepted the job, and removes it (with a synced folder) once the file is
// claimed. Measured against a whole one-page job to the built-in "PDF"
// printer, which is the shortest job there is.
//
// The figures depend on the file system under TMPDIR: run it where the
// watched folders are (a disk, not tmpfs), e.g.
//   TMPDIR=/var/tmp build/bench/bench_journal

#include "platform/files.h"
#include "platform/printresult.h"
#include "printing/pdfprinter.h"
#include "service/jobjournal.h"
#include "service/printjob.h"
#include "service/servicehost.h"
#include "settings/settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A host with no window: nothing to show, nothing to wait for.
class QuietHost : public ServiceHost {
public:
    PauseState IsPaused() override { return PauseState::Running; }
    void SetPaused(PauseState) override {}
    bool Closing() override { return false; }
    TrayImageId TrayImage() override { return TrayImageId::Running; }
    void SetTrayImage(TrayImageId) override {}
    void ShowTrayState() override {}
    void SetStatusCaption(const QString &) override {}
    void ProcessMessages() override {}
    void Sleep(int) override {}
};

const std::string &Folder()
{
    static QTemporaryDir dir;
    static const std::string folder = dir.path().toStdString();
    return folder;
}

void BM_JournalPerJob(benchmark::State &state)
{
    const std::string hidden = Folder() + "/.velotyp";
    MakeFolder(hidden, 0700);
    JobIntent intent;
    intent.queuedName = Folder() + "/list.prn";
    intent.opened.device = 2049;
    intent.opened.inode = 1234567;
    intent.end = 4096;
    intent.sum = QByteArray(32, '\x5a');
    intent.pages = 1;
    intent.printer = "PDF";
    for (auto _ : state) {
        intent.mark = NewJobMark();
        intent.accepted = false;
        WriteJobIntent(hidden, intent);
        intent.accepted = true;
        intent.pdfPath = Folder() + "/pdf/list.pdf";
        WriteJobIntent(hidden, intent);
        DropJobIntent(hidden);
    }
}
BENCHMARK(BM_JournalPerJob)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OnePageJobToPdf(benchmark::State &state)
{
    const std::string file = Folder() + "/page.prn";
    QFile out(QString::fromStdString(file));
    if (!out.open(QIODevice::WriteOnly)) {
        state.SkipWithError("the print file cannot be written");
        return;
    }
    for (int line = 0; line < 60; ++line)
        out.write("Faktura c. 2026/0815   Odberatel: Jana Novakova   spolu: 1 234,56\r\n");
    out.close();
    const QString pdfFolder = QString::fromStdString(Folder() + "/pdf");
    PdfPrinter printer([pdfFolder] { return pdfFolder; });
    QuietHost host;
    for (auto _ : state) {
        PrintedPart part;
        printer.SetTitle(QString::fromStdString(file));
        if (PrintFile(host, printer, file, QStringLiteral("strana %i"), &part) != kPrinted)
            state.SkipWithError("the job did not print");
        QFile::remove(printer.LastPdfFile());
    }
}
BENCHMARK(BM_OnePageJobToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ResetSettings();
    Setting(Key::PICA).text = "Courier New";
    Setting(Key::PICA).number = 12;
    Setting(Key::Codepage).number = 852;
    Setting(Key::LineSize).number = 80;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
