// velotyp-png: draws pages of a print file into PNG files, through the same
// print job and the same QPainter canvas as the preview. velotyp-print hands
// "--png" to it, so that velotyp-print itself never loads QtGui.

#include "consolehost.h"
#include "service/pagerange.h"

#include "paint/pageimageprinter.h"
#include "platform/names.h"
#include "platform/platformerror.h"
#include "platform/printresult.h"
#include "platform/programfolder.h"
#include "platform/runtimefolder.h"
#include "printing/printerchoicesfile.h"
#include "printing/printerlist.h"
#include "printing/printersheet.h"
#include "service/printjob.h"
#include "service/routing.h"
#include "settings/route.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <string>

using namespace Qt::StringLiterals;

namespace {

constexpr int kExitOther = 3;
// The screen's resolution of the preview at 100 %.
constexpr int kDefaultDpi = 96;
constexpr int kMinDpi = 10;
constexpr int kMaxDpi = 1200;

void Complain(const QString &text)
{
    std::fprintf(stderr, "velotyp-print: %s\n", text.toLocal8Bit().constData());
}

struct PngOptions {
    std::string ini;
    std::string folder;
    std::string file;
    PageRange pages;
    int dpi = kDefaultDpi;
};

bool Parse(int argc, char **argv, PngOptions *o, QString *error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool valued = arg == "--ini" || arg == "--png" || arg == "--pages" || arg == "--dpi";
        if (valued && i + 1 >= argc) {
            *error = u"voľba %1 potrebuje hodnotu"_s.arg(ShownName(arg));
            return false;
        }
        if (arg == "--ini") {
            o->ini = argv[++i];
        } else if (arg == "--png") {
            o->folder = argv[++i];
        } else if (arg == "--pages") {
            if (!o->pages.Parse(ShownName(argv[++i]), error))
                return false;
        } else if (arg == "--dpi") {
            bool ok = false;
            o->dpi = ShownName(argv[++i]).toInt(&ok);
            if (!ok || o->dpi < kMinDpi || o->dpi > kMaxDpi) {
                *error = u"--dpi chce číslo od %1 do %2"_s.arg(kMinDpi).arg(kMaxDpi);
                return false;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            *error = u"voľba %1 sa s --png nedá použiť"_s.arg(ShownName(arg));
            return false;
        } else if (o->file.empty()) {
            o->file = arg;
        } else {
            *error = u"s voľbou --png sa dá vykresliť len jeden súbor"_s;
            return false;
        }
    }
    if (o->folder.empty() || o->file.empty()) {
        *error = o->folder.empty() ? u"chýba priečinok pre --png"_s : u"chýba tlačový súbor"_s;
        return false;
    }
    return true;
}

// Stops the job once the last page asked for is done, or on a signal.
class PngHost : public ConsoleHost {
public:
    PngHost(const PageImagePrinter &printer, unsigned last) : printer_(printer), last_(last) {}
    bool Closing() override
    {
        if (last_ != 0 && printer_.Sheets() > last_)
            stoppedAfterLast = true;
        return Interrupted() || stoppedAfterLast;
    }
    bool stoppedAfterLast = false;

private:
    const PageImagePrinter &printer_;
    unsigned last_;
};

} // namespace

int main(int argc, char **argv)
{
    PngOptions options;
    QString error;
    if (!Parse(argc, argv, &options, &error)) {
        Complain(error);
        return kExitOther;
    }
    // Drawn off screen: the fonts come from fontconfig either way, and scripts
    // run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ChooseRuntimeFolder();
    QGuiApplication app(argc, argv);
    ConsoleHost::CatchSignals();

    if (options.ini.empty())
        ChooseIniPath(NameBytes(QDir(ProgramFolder()).filePath(u"velotyp.ini"_s)));
    else if (!QFileInfo(ShownName(options.ini)).isFile()) {
        Complain(u"súbor nastavení %1: súbor neexistuje"_s.arg(ShownName(options.ini)));
        return kExitOther;
    } else
        Settings().iniPath = NameBytes(QFileInfo(ShownName(options.ini)).absoluteFilePath());
    LoadSettings();

    const QDir folder(ShownName(options.folder));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        Complain(u"priečinok %1 sa nedá vytvoriť"_s.arg(folder.path()));
        return kExitOther;
    }
    // As the file's job lays it out, and the preview shows it: its route's
    // settings on its printer's sheet, with the paper chosen for that printer.
    const Route route = RouteOf(RouteNumberOf(options.file));
    PageLayout sheet = WithPrintableArea(PageLayout{});
    {
        PrinterList printers;
        printers.SetAllChoices(ReadPrinterChoices(
            PrinterChoicesPath(QFile::decodeName(QByteArray::fromStdString(Settings().iniPath)))));
        try {
            // The stored printer, else the default one, as the main program
            // chooses.
            const QString stored = ShownName(Setting(Key::Printer).text);
            const QString current =
                printers.Printers().contains(stored) ? stored : printers.PrinterName();
            sheet = PrinterSheetOf(printers, PrinterOfFile(options.file, current));
        } catch (const PlatformError &) {
            // No printer at all: the built-in printer's sheet.
        }
    }
    bool written = true;
    unsigned saved = 0;
    PageImagePrinter printer(
        options.dpi, sheet,
        [&](unsigned sheet, const QImage &image) {
            const QString name = folder.filePath(u"page-%1.png"_s.arg(sheet, 4, 10, QChar(u'0')));
            if (!image.save(name, "PNG")) {
                Complain(u"%1 sa nedá zapísať"_s.arg(name));
                written = false;
            }
            ++saved;
        },
        [&](unsigned sheet) { return options.pages.Contains(sheet); });
    PngHost host(printer, options.pages.Last());
    int result;
    try {
        result =
            PrintFile(host, printer, options.file, u"strana %i"_s, nullptr, nullptr, route.entries);
    } catch (const std::exception &e) {
        Complain(u"%1: %2"_s.arg(ShownName(options.file), QString::fromUtf8(e.what())));
        return kPrintFailed;
    }
    // Stopped after the last page asked for: everything wanted is written.
    if (result == kAborted && host.stoppedAfterLast && !ConsoleHost::Interrupted())
        result = kPrinted;
    if (result != kPrinted) {
        Complain(u"%1: strany sa nedajú vykresliť (%2)"_s.arg(ShownName(options.file)).arg(result));
        return result == kMissing || result == kLocked || result == kPrintFailed ? result
                                                                                 : kExitOther;
    }
    if (saved == 0) {
        Complain(u"%1: v zvolenom rozsahu nie je žiadna strana"_s.arg(ShownName(options.file)));
        return kExitOther;
    }
    return written ? kPrinted : kExitOther;
}
