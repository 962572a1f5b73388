// velotyp-print: prints print files through the same print job as the main
// program, without a window, and deletes nothing. It is also the way to turn
// printouts into PDF files in scripts.

#include "consolehost.h"
#include "history.h"

#include "platform/filestatus.h"
#include "platform/leftovers.h"
#include "platform/names.h"
#include "platform/platformerror.h"
#include "platform/programfolder.h"
#include "printing/printerlist.h"
#include "service/printjob.h"
#include "service/printoutcheck.h"
#include "settings/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The exit status is the print result for kPrinted, kPrintFailed, kMissing
// and kLocked. Any other result (an error code of the system, possibly above
// 255) becomes kExitOther, never a wrapped value.
constexpr int kExitOther = 3;

const char kUsage[] =
    "Použitie: velotyp-print [--ini SÚBOR] [--printer NÁZOV | --pdf VÝSTUP.pdf] [--force] "
    "SÚBOR...\n"
    "         velotyp-print --history [--ini SÚBOR]\n"
    "         velotyp-print --reprint ID [--ini SÚBOR] [--printer NÁZOV | --pdf VÝSTUP.pdf]\n"
    "         velotyp-print --png PRIEČINOK [--pages ROZSAH] [--dpi N] [--ini SÚBOR] SÚBOR\n"
    "\n"
    "Vytlačí tlačové súbory tak ako Velotyp a žiadny z nich nevymaže.\n"
    "\n"
    "  --ini SÚBOR        nastavenia z tohto súboru INI (inak velotyp.ini vedľa programu,\n"
    "                     alebo ~/.config/velotyp/velotyp.ini pri nainštalovanom programe)\n"
    "  --printer NÁZOV    tlač na túto tlačiareň (inak na tú z nastavení, alebo predvolenú);\n"
    "                     PDF je zabudovaná tlačiareň, ktorá zapisuje súbory PDF\n"
    "  --pdf VÝSTUP.pdf   zapíše jeden tlačový súbor do súboru PDF VÝSTUP.pdf (prepíše ho)\n"
    "  --history          vypíše históriu tlače, najnovšie prvé: riadok na úlohu, polia\n"
    "                     oddelené tabulátorom (ID, čas, výsledok, súbor, bajty, strany,\n"
    "                     tlačiareň, odložený súbor, výstup PDF, stav úlohy na tlačovom\n"
    "                     serveri: odoslaná, vytlačená, zlyhala, zrušená; pri odmietnutom\n"
    "                     súbore ešte dôvod)\n"
    "  --reprint ID       vytlačí znova odložený súbor záznamu ID z histórie (nevymaže ho)\n"
    "  --png PRIEČINOK    vykreslí strany súboru do súborov PNG page-0001.png… v priečinku\n"
    "  --pages ROZSAH     len tieto strany, napríklad 1-3,7 (pri --png)\n"
    "  --dpi N            rozlíšenie obrázkov, predvolené 96 (pri --png)\n"
    "  --force            vytlačí aj súbor, ktorý nevyzerá ako tlačový výstup (program,\n"
    "                     archív, komprimované alebo binárne údaje); inak ho odmietne\n"
    "  --help             zobrazí tento text\n"
    "\n"
    "Návratový kód: 0, keď sa vytlačili všetky súbory, inak podľa prvého nevytlačeného:\n"
    "1 tlač zlyhala, 2 súbor neexistuje, 5 súbor sa používa alebo je prístup odmietnutý,\n"
    "3 iná chyba.\n";

struct Options {
    std::string ini;
    std::string printer;
    std::string pdf;
    bool help = false;
    bool history = false;
    bool force = false; // prints files that are no printouts too
    std::string reprint;
    std::vector<std::string> files;
};

void Complain(const QString &text)
{
    std::fprintf(stderr, "velotyp-print: %s\n", text.toLocal8Bit().constData());
}

// Arguments are taken as bytes: file names need not be valid text.
bool ParseArguments(int argc, char **argv, Options *options, QString *error)
{
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
            options->files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            options->help = true;
            continue;
        }
        if (arg == "--history") {
            options->history = true;
            continue;
        }
        if (arg == "--force") {
            options->force = true;
            continue;
        }
        std::string *value = nullptr;
        std::string name = arg;
        const std::size_t equals = arg.find('=');
        if (equals != std::string::npos)
            name = arg.substr(0, equals);
        if (name == "--ini")
            value = &options->ini;
        else if (name == "--printer")
            value = &options->printer;
        else if (name == "--pdf")
            value = &options->pdf;
        else if (name == "--reprint")
            value = &options->reprint;
        if (!value) {
            *error = u"neznáma voľba %1"_s.arg(ShownName(arg));
            return false;
        }
        if (equals != std::string::npos) {
            *value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            *value = argv[++i];
        } else {
            *error = u"voľba %1 potrebuje hodnotu"_s.arg(ShownName(name));
            return false;
        }
        if (value->empty()) {
            *error = u"voľba %1 potrebuje hodnotu"_s.arg(ShownName(name));
            return false;
        }
    }
    if (options->help)
        return true;
    if (!options->printer.empty() && !options->pdf.empty()) {
        *error = u"--printer a --pdf sa nedajú použiť spolu"_s;
        return false;
    }
    if (options->history) {
        if (!options->files.empty() || !options->reprint.empty() || !options->printer.empty()
            || !options->pdf.empty()) {
            *error = u"--history sa nedá použiť s tlačovými súbormi ani s voľbami tlače"_s;
            return false;
        }
        return true;
    }
    if (!options->reprint.empty()) {
        if (!options->files.empty()) {
            *error = u"--reprint sa nedá použiť s tlačovými súbormi"_s;
            return false;
        }
        return true;
    }
    if (options->files.empty()) {
        *error = u"chýba tlačový súbor"_s;
        return false;
    }
    // One output file cannot hold several printouts, and overwriting it with
    // each in turn would keep only the last.
    if (!options->pdf.empty() && options->files.size() > 1) {
        *error = u"s voľbou --pdf sa dá vytlačiť len jeden súbor"_s;
        return false;
    }
    return true;
}

// Chooses the printer; false with a message when the one asked for is missing.
bool SelectPrinter(PrinterList &printer, const Options &options)
{
    if (!options.pdf.empty()) {
        printer.SelectPdfPrinter();
        printer.SetPdfOutput(QFileInfo(ShownName(options.pdf)).absoluteFilePath());
        return true;
    }
    const QStringList printers = printer.Printers();
    if (!options.printer.empty()) {
        const int index = IndexOfPrinter(printers, ShownName(options.printer));
        const QString serverError = printer.ServerError();
        if (index < 0 && !serverError.isEmpty()) {
            Complain(u"tlačový server %1 nie je dostupný"_s.arg(PrinterList::ServerAddress()));
            return false;
        }
        if (index < 0) {
            Complain(u"tlačiareň %1 neexistuje; tlačiarne: %2"_s.arg(ShownName(options.printer),
                                                                     printers.join(u", "_s)));
            return false;
        }
        printer.SetPrinterIndex(index);
        return true;
    }
    // As the main program does: the stored printer, else the default one.
    printer.SetPrinterIndex(IndexOfPrinter(printers, ShownName(Setting(Key::Printer).text)));
    return true;
}

QString OpenErrorText(int result)
{
    if (result >= kErrnoBase)
        return QString::fromLocal8Bit(std::strerror(result - kErrnoBase));
    return u"chyba %1"_s.arg(result);
}

// What keeps a named file from being printed before the job tries: missing,
// not a regular file, not readable. Empty with kPrinted when nothing does.
QString FileProblem(const std::string &file, int *status)
{
    *status = kPrinted;
    FileStatus st;
    if (const int err = StatusOf(file, &st); err != 0) {
        *status = err == ENOENT || err == ENOTDIR ? kMissing : kExitOther;
        return *status == kMissing
                   ? u"súbor neexistuje"_s
                   : u"súbor sa nedá preskúmať: "_s + QString::fromLocal8Bit(std::strerror(err));
    }
    if (st.kind == FileKind::Folder) {
        *status = kExitOther;
        return u"je to priečinok, nie súbor"_s;
    }
    if (st.kind != FileKind::Regular) {
        *status = kExitOther;
        return u"nie je obyčajný súbor"_s;
    }
    return {};
}

// Prints one file; returns the exit status it stands for.
int PrintOne(ConsoleHost &host, PrinterList &printer, const std::string &file, bool force)
{
    const QString name = ShownName(file);
    int problem;
    const QString why = FileProblem(file, &problem);
    if (problem != kPrinted) {
        Complain(name + u": "_s + why);
        return problem;
    }
    if (const PrintoutVerdict verdict = JudgePrintoutFile(file); !force && !verdict.printout) {
        Complain(u"%1: nie je tlačový výstup: %2; nevytlačím ho (--force ho vytlačí)"_s.arg(
            name, verdict.why));
        return kExitOther;
    }
    int result;
    try {
        result = PrintFile(host, printer, file, u"strana %i"_s);
    } catch (const std::exception &e) {
        // Raised while the document was being begun: nothing was printed.
        Complain(u"%1: tlač zlyhala: %2"_s.arg(name, QString::fromUtf8(e.what())));
        return kPrintFailed;
    }
    if (ConsoleHost::Interrupted() && result != kPrinted) {
        Complain(u"%1: tlač prerušená"_s.arg(name));
        return kExitOther;
    }
    switch (result) {
    case kPrinted:
        return kPrinted;
    case kPrintFailed:
        Complain(printer.LastError().isEmpty()
                     ? u"%1: tlač zlyhala"_s.arg(name)
                     : u"%1: tlač zlyhala: %2"_s.arg(name, printer.LastError()));
        return kPrintFailed;
    case kTooManySheets:
        Complain(u"%1: nevytlačený, %2"_s.arg(name, TooManySheetsText()));
        return kExitOther;
    case kMissing:
        Complain(u"%1: súbor neexistuje"_s.arg(name));
        return kMissing;
    case kLocked: {
        const int denied = AccessDenied(file, Access::Read);
        Complain(denied != 0 ? u"%1: súbor sa nedá čítať: %2"_s.arg(
                     name, QString::fromLocal8Bit(std::strerror(denied)))
                             : u"%1: súbor sa používa, ešte ho zapisuje iný program"_s.arg(name));
        return kLocked;
    }
    default:
        Complain(u"%1: súbor sa nedá otvoriť: %2"_s.arg(name, OpenErrorText(result)));
        return kExitOther;
    }
}

// Prints every file of options on the printer they choose; the exit status.
int PrintAll(const Options &options)
{
    PrinterList printer(PdfFolder);
    try {
        if (!SelectPrinter(printer, options))
            return kExitOther;
    } catch (const PlatformError &e) {
        Complain(QString::fromUtf8(e.what()));
        return kExitOther;
    }

    ConsoleHost host;
    int status = kPrinted;
    for (const std::string &file : options.files) {
        int fileStatus;
        if (ConsoleHost::Interrupted()) {
            Complain(u"%1: tlač prerušená"_s.arg(ShownName(file)));
            fileStatus = kExitOther;
        } else {
            fileStatus = PrintOne(host, printer, file, options.force);
        }
        if (status == kPrinted)
            status = fileStatus;
    }
    return status;
}

// Draws pages into PNG files through velotyp-png: the painting needs QtGui,
// which a print job never loads. In a build folder it lies beside this
// program; installed, it is a helper in the library folder for programs.
bool AsksForPng(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--png") == 0)
            return true;
    return false;
}

int RunPng(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << ShownName(argv[i]);
    QProcess png;
    png.setProcessChannelMode(QProcess::ForwardedChannels);
    const QDir here(ProgramFolder());
    QString helper = here.filePath(u"velotyp-png"_s);
    if (!QFileInfo::exists(helper))
        helper = QDir::cleanPath(here.filePath(u"../" VELOTYP_LIBEXEC_SUBDIR "/velotyp-png"_s));
    png.start(helper, arguments);
    if (!png.waitForFinished(-1) || png.exitStatus() != QProcess::NormalExit) {
        Complain(u"velotyp-png: %1"_s.arg(png.errorString()));
        return kExitOther;
    }
    return png.exitCode();
}

// Ends the program here, once everything it wrote is closed and on disk. The
// libraries' own clean-up at exit (Qt's, ICU's, fontconfig's) frees nothing
// the system does not, and would take a short job another millisecond. Under
// the sanitizers the program goes on to end normally, so that the leak check
// runs.
void EndNow([[maybe_unused]] int status)
{
#if !defined(__SANITIZE_ADDRESS__)
    std::fflush(nullptr);
    std::_Exit(status);
#endif
}

} // namespace

int main(int argc, char **argv)
{
    // No runtime folder is chosen: without a platform plugin nothing here asks
    // Qt for one, so under cron or su the program starts as quietly.
    if (AsksForPng(argc, argv))
        return RunPng(argc, argv);
    Options options;
    QString error;
    if (!ParseArguments(argc, argv, &options, &error)) {
        Complain(error);
        std::fputs(kUsage, stderr);
        return kExitOther;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return EXIT_SUCCESS;
    }

    // No application object: a job asks Qt for strings, files and folders
    // only, which need none, and making one (with its event dispatcher) costs
    // a short job a millisecond. The C library's locale is the user's, as
    // the application object would have set it, so that the system's error
    // texts come in the user's language.
    std::setlocale(LC_ALL, "");
    ConsoleHost::CatchSignals();

    if (options.ini.empty()) {
        // The main program's INI file, wherever it keeps it.
        ChooseIniPath(NameBytes(QDir(ProgramFolder()).filePath(u"velotyp.ini"_s)));
    } else {
        int problem;
        const QString why = FileProblem(options.ini, &problem);
        const int denied = problem == kPrinted ? AccessDenied(options.ini, Access::Read) : 0;
        if (denied != 0) {
            Complain(u"súbor nastavení %1 sa nedá čítať: %2"_s.arg(
                ShownName(options.ini), QString::fromLocal8Bit(std::strerror(denied))));
            return kExitOther;
        }
        if (problem != kPrinted) {
            Complain(u"súbor nastavení %1: %2"_s.arg(ShownName(options.ini), why));
            return kExitOther;
        }
        Settings().iniPath = NameBytes(QFileInfo(ShownName(options.ini)).absoluteFilePath());
    }
    LoadSettings();
    // A job killed in its middle left its spool folder and PDF part behind.
    RemoveLeftovers(QDir::tempPath(), PdfFolder());

    if (options.history)
        return ListHistory();
    if (!options.reprint.empty()) {
        const std::string source = ReprintSource(options.reprint);
        if (source.empty())
            return kMissing;
        options.files.push_back(source);
    }

    if (!options.pdf.empty() && !options.files.empty()
        && SameFile(options.pdf, options.files.front())) {
        Complain(u"%1: výstup PDF by prepísal tlačový súbor"_s.arg(ShownName(options.pdf)));
        return kExitOther;
    }

    const int status = PrintAll(options);
    EndNow(status);
    return status;
}
