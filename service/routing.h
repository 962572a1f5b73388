#pragma once

// How a queued file is printed by its pattern's route: on the route's printer
// with its settings, passed on unchanged, or as a PDF file.

#include "service/printjob.h"
#include "settings/route.h"

#include <QString>

#include <map>
#include <string>

class Printer;
class ServiceHost;

// The number of the first pattern that finds the file (its folder, and a
// name its mask matches); 0 when none does.
int RouteNumberOf(const std::string &full);

// Why the files of a route cannot print now, with the printer as it is: its
// printer is not there, or it passes files on unchanged to the built-in "PDF"
// printer, which has no printer language to pass them to. Empty when they can.
// A printer found missing is looked for again, once per check, so a printer
// added later is found.
class RouteGate {
public:
    explicit RouteGate(Printer &printer) : printer_(printer) {}
    // Forgets what was found: a tick begins.
    void Clear()
    {
        missing_.clear();
        routes_.clear();
    }
    // The route of a queued file, read once per tick.
    const Route &RouteFor(const std::string &name);
    // The route of pattern number (0: the global settings alone), likewise.
    const Route &RouteNumbered(int number);
    // "Čaká: NAME – ..." for the file of the route, or empty.
    QString WhyWaiting(const Route &route, const std::string &name);

private:
    Printer &printer_;
    std::map<QString, bool> missing_;
    std::map<int, Route> routes_;
};

// "Tlačiareň: NAME" for a queued file, with ", bez úprav" for a raw route;
// current names the printer of files whose route has none of its own.
QString RouteCaption(const std::string &name, const QString &current);
// The printer a queued file prints on: its route's own, else current.
QString PrinterOfFile(const std::string &name, const QString &current);

// "Čaká: NAME – ..." for a file its route holds until the user decides.
QString HoldText(const std::string &name);
// "na vaše rozhodnutie čaká 1 súbor", "… čakajú 2 súbory": how many files
// their routes hold, for the status line and the tray icon's hint.
QString HeldText(int files);

// The reason the built-in printer refuses a raw route, in one sentence.
QString RawToPdfPrinterText();

// Prints the file as its route says (see PrintFile and PassFileThrough): the
// route's printer is used for this job only, and the user's choice is back
// when it returns. A route's printer that is missing fails the job.
// The job's printer and how the file went to it ("raw", "pdf", or empty for
// a drawn job) go to *how when given.
struct RoutedJob {
    QString printer;
    std::string how;
};
int PrintRouted(ServiceHost &host, Printer &printer, const Route &route,
                const std::string &fileName, const QString &pageCaptionFormat,
                PrintedPart *part = nullptr, RoutedJob *how = nullptr);
