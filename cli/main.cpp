// velotyp-print: prints print files through the same print job as the main
// program, without a window, and deletes nothing. It is also the way to turn
// printouts into PDF files in scripts.

#include "consolehost.h"
#include "decide.h"
#include "history.h"
#include "options.h"

#include "platform/filestatus.h"
#include "platform/leftovers.h"
#include "platform/names.h"
#include "platform/platformerror.h"
#include "platform/programfolder.h"
#include "printing/printerlist.h"
#include "service/passthrough.h"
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

void Complain(const QString &text)
{
    std::fprintf(stderr, "velotyp-print: %s\n", text.toLocal8Bit().constData());
}

// Chooses the printer; false with a message when the one asked for is missing.
bool SelectPrinter(PrinterList &printer, const Options &options, const Route &route)
{
    if (!options.pdf.empty()) {
        printer.SelectPdfPrinter();
        printer.SetPdfOutput(QFileInfo(ShownName(options.pdf)).absoluteFilePath());
        return true;
    }
    const QStringList printers = printer.Printers();
    // A route's own printer must be there, as one named here must.
    const std::string &routePrinter = route[Key::Printer].text;
    const std::string &asked = !options.printer.empty()                     ? options.printer
                               : routePrinter != Setting(Key::Printer).text ? routePrinter
                                                                            : std::string();
    if (!asked.empty()) {
        const int index = IndexOfPrinter(printers, ShownName(asked));
        const QString serverError = printer.ServerError();
        if (index < 0 && !serverError.isEmpty()) {
            Complain(u"tlačový server %1 nie je dostupný"_s.arg(PrinterList::ServerAddress()));
            return false;
        }
        if (index < 0) {
            Complain(u"tlačiareň %1 neexistuje; tlačiarne: %2"_s.arg(ShownName(asked),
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
int PrintOne(ConsoleHost &host, PrinterList &printer, const std::string &file, bool force,
             const Route &route)
{
    const QString name = ShownName(file);
    int problem;
    const QString why = FileProblem(file, &problem);
    if (problem != kPrinted) {
        Complain(name + u": "_s + why);
        return problem;
    }
    // Files the printer reads itself are no text to judge.
    const bool pdfFile = !route.raw && IsPdfFile(file);
    const bool passedOn = route.raw || pdfFile;
    if (const PrintoutVerdict verdict = passedOn ? PrintoutVerdict{} : JudgePrintoutFile(file);
        !force && !verdict.printout) {
        Complain(u"%1: nie je tlačový výstup: %2; nevytlačím ho (--force ho vytlačí)"_s.arg(
            name, verdict.why));
        return kExitOther;
    }
    int result;
    try {
        result = route.raw ? PassFileThrough(printer, file, QString::fromLatin1(kRawFormat))
                 : pdfFile ? PassFileThrough(printer, file, QString::fromLatin1(kPdfFormat))
                           : PrintFile(host, printer, file, u"strana %i"_s, nullptr, nullptr,
                                       route.entries);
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
    const Route route = RouteFor(options);
    try {
        if (!SelectPrinter(printer, options, route))
            return kExitOther;
    } catch (const PlatformError &e) {
        Complain(QString::fromUtf8(e.what()));
        return kExitOther;
    }
    if (route.raw && printer.IsPdfPrinter()) {
        Complain(u"tlačiareň PDF nevie tlačiť súbory bez úprav (--raw, Raw=1); zvoľte inú"_s);
        return kExitOther;
    }
    printer.SetFilePlace(route.pdfFolder.empty() ? QString() : RoutePdfFolder(route),
                         QString::fromStdString(route.pdfName));

    ConsoleHost host;
    int status = kPrinted;
    for (const std::string &file : options.files) {
        int fileStatus;
        if (ConsoleHost::Interrupted()) {
            Complain(u"%1: tlač prerušená"_s.arg(ShownName(file)));
            fileStatus = kExitOther;
        } else {
            fileStatus = PrintOne(host, printer, file, options.force, route);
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
    if (!options.release.empty() || !options.discard.empty()) {
        const int status = DecideHeldFile(options);
        EndNow(status);
        return status;
    }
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
