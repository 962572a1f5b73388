/*
 * Finds each queued file's route by its numbered path patterns and prints it there: raw routes and
 * PDF files are passed through unchanged, anything else is drawn by PrintFile. RouteGate remembers
 * each route and each route printer's presence until Clear, and builds the waiting text for files
 * that cannot print now. RoutePrinterScope switches the printer for a single job and puts the
 * user's choice back when it ends.
 */
#include "service/routing.h"

#include "platform/names.h"
#include "platform/printer.h"
#include "service/folderscan.h"
#include "service/passthrough.h"
#include "service/servicehost.h"

using namespace Qt::StringLiterals;

namespace {

// The built-in printer by the name the printer list gives it.
const QString kPdfPrinterName = u"PDF"_s;

// The route's own printer; empty where it names the global one, whose files
// go to the printer the user chose last (and without a look at the server).
QString RoutePrinter(const Route &route)
{
    // A route repeating the global printer counts as having none of its own, so its files follow
    // the user's last choice.
    const std::string &own = route[Key::Printer].text;
    return own == Setting(Key::Printer).text ? QString() : QString::fromStdString(own);
}

bool IsPdfPrinterName(const QString &name)
{
    return name.compare(kPdfPrinterName, Qt::CaseInsensitive) == 0;
}

// Puts the route's printer in place for one job and the user's choice back
// on every way out.
class RoutePrinterScope {
public:
    RoutePrinterScope(Printer &printer, const QString &name) : printer_(printer)
    {
        // An empty name keeps the current printer; a failed switch is only recorded, and
        // PrintRouted then fails the job.
        if (!name.isEmpty() && !printer_.UsePrinterNamed(name))
            missing_ = true;
    }
    ~RoutePrinterScope()
    {
        printer_.SetFilePlace({}, {});
        try {
            // A destructor must not throw, so a failure here is swallowed.
            printer_.UseChosenPrinter();
        } catch (const std::exception &) {
            // A document still open is the job's to abort; the choice comes
            // back with the next route's job or the next one of the user's.
        }
    }
    RoutePrinterScope(const RoutePrinterScope &) = delete;
    RoutePrinterScope &operator=(const RoutePrinterScope &) = delete;
    bool Missing() const { return missing_; }

private:
    Printer &printer_;
    bool missing_ = false;
};

QString FileNameOnly(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return ShownName(slash == std::string::npos ? path : path.substr(slash + 1));
}

} // namespace

int RouteNumberOf(const std::string &full)
{
    // Patterns are tried from Path1 up, so the lowest match wins; the result is one-based, index 0
    // giving 1.
    for (int i = 0; i < kPathCount; ++i) {
        const std::string pattern = Setting(SettingId(Key::Path1 + i)).text;
        if (pattern.empty())
            continue;
        const PathPattern parts = AbsolutePattern(pattern);
        // The file must be longer than the folder prefix, so name below is never empty and front()
        // is defined.
        if (full.size() <= parts.folder.size()
            || full.compare(0, parts.folder.size(), parts.folder) != 0)
            continue;
        const std::string name = full.substr(parts.folder.size());
        // Only files directly in the folder count: a further slash means a subfolder, and names
        // with a leading dot are skipped.
        if (name.find('/') == std::string::npos && name.front() != '.'
            && FileMask(parts.mask).Matches(name))
            return i + 1;
    }
    return 0;
}

QString RouteCaption(const std::string &name, const QString &current)
{
    const Route route = RouteOf(RouteNumberOf(name));
    const QString own = RoutePrinter(route);
    const QString printer = own.isEmpty() ? current : own;
    return u"Tlačiareň: "_s + printer + (route.raw ? u", bez úprav"_s : QString());
}

QString PrinterOfFile(const std::string &name, const QString &current)
{
    const QString own = RoutePrinter(RouteOf(RouteNumberOf(name)));
    return own.isEmpty() ? current : own;
}

QString HoldText(const std::string &name)
{
    return u"Čaká: "_s + FileNameOnly(name) + u" – čaká na vaše rozhodnutie (Náhľad, Tlačiť)"_s;
}

QString HeldText(int files)
{
    // Slovak counts one, two to four, and five or more apart.
    if (files == 1)
        return u"na vaše rozhodnutie čaká 1 súbor"_s;
    if (files >= 2 && files <= 4)
        return u"na vaše rozhodnutie čakajú %1 súbory"_s.arg(files);
    return u"na vaše rozhodnutie čaká %1 súborov"_s.arg(files);
}

QString RawToPdfPrinterText()
{
    return u"tlačiareň PDF nevie tlačiť súbory bez úprav (Raw=1); zvoľte pre cestu inú tlačiareň"_s;
}

const Route &RouteGate::RouteFor(const std::string &name)
{
    return RouteNumbered(RouteNumberOf(name));
}

const Route &RouteGate::RouteNumbered(int number)
{
    // Each route is read once until Clear; references stay valid because std::map does not move
    // nodes on insert.
    auto known = routes_.find(number);
    if (known == routes_.end())
        known = routes_.emplace(number, RouteOf(number)).first;
    return known->second;
}

QString RouteGate::WhyWaiting(const Route &route, const std::string &name)
{
    const QString printer = RoutePrinter(route);
    // Raw-to-PDF is judged on the printer the job would really use: the current one when the route
    // has none.
    const QString effective = printer.isEmpty() ? printer_.PrinterName() : printer;
    if (route.raw && IsPdfPrinterName(effective))
        return u"Čaká: "_s + FileNameOnly(name) + u" – "_s + RawToPdfPrinterText();
    if (printer.isEmpty())
        return {};
    auto known = missing_.find(printer);
    if (known == missing_.end()) {
        // A printer absent from the list triggers one refresh before it is judged missing; the
        // answer is kept per name, so later files for it skip the refresh.
        bool missing = IndexOfPrinter(printer_.Printers(), printer) < 0;
        if (missing) {
            printer_.Refresh();
            missing = IndexOfPrinter(printer_.Printers(), printer) < 0;
        }
        known = missing_.emplace(printer, missing).first;
    }
    if (!known->second)
        return {};
    return u"Čaká: "_s + FileNameOnly(name) + u" – tlačiareň "_s + printer
           + u" nie je k dispozícii"_s;
}

int PrintRouted(ServiceHost &host, Printer &printer, const Route &route,
                const std::string &fileName, const QString &pageCaptionFormat, PrintedPart *part,
                RoutedJob *how)
{
    RoutedJob ignored;
    RoutedJob &job = how ? *how : ignored;
    // Made before the file place is set, so each return below clears the place and restores the
    // chosen printer.
    RoutePrinterScope scope(printer, RoutePrinter(route));
    printer.SetFilePlace(route.pdfFolder.empty() ? QString() : RoutePdfFolder(route),
                         QString::fromStdString(route.pdfName));
    if (scope.Missing()) {
        if (part)
            part->failure = u"tlačiareň "_s + RoutePrinter(route) + u" nie je k dispozícii"_s;
        return kPrintFailed;
    }
    job.printer = printer.PrinterName();
    if (route.raw) {
        job.how = "raw";
        // The built-in PDF printer takes no raw data; the job fails with the reason WhyWaiting
        // gives.
        if (IsPdfPrinterName(job.printer)) {
            if (part)
                part->failure = RawToPdfPrinterText();
            return kPrintFailed;
        }
        return PassFileThrough(printer, fileName, QString::fromLatin1(kRawFormat), part);
    }
    // A PDF file on a non-raw route is passed on as PDF, not drawn; job.how stays empty only for
    // drawn jobs.
    if (IsPdfFile(fileName)) {
        job.how = "pdf";
        return PassFileThrough(printer, fileName, QString::fromLatin1(kPdfFormat), part);
    }
    return PrintFile(host, printer, fileName, pageCaptionFormat, part, nullptr, route.entries);
}
