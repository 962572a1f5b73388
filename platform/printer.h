#pragma once

// The process's printer object (TPrinter): the list of printers, the current
// one, and one printer document at a time.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>

#include <vector>

class Canvas;

// What a print server says of a job it accepted.
enum class JobProgress {
    Unknown,   // the server cannot be asked, or the printer has no server
    Pending,   // waiting, held or printing
    Completed, // printed
    Stopped,   // the printer stopped in its middle
    Aborted,   // the server gave up on it
    Canceled,  // a user canceled it
    Lost,      // the server does not know it (any more)
};

// A job a print server accepted, as whoever follows it knows it: its id, and
// the mark it was sent with (empty when not known).
struct SentJob {
    int id = 0;
    std::string mark;
};

class Printer {
public:
    virtual ~Printer() = default;

    // Names of the installed printers, as read at first use or after the last
    // Refresh().
    virtual QStringList Printers() = 0;
    // Position of the current printer in Printers(). Raises PlatformError when
    // no printer is installed.
    virtual int PrinterIndex() = 0;
    // -1 selects the default printer. Raises PlatformError for a position out of
    // range, while a document is open, or when no printer is installed.
    virtual void SetPrinterIndex(int index) = 0;
    // Drops the printer list; the position stays.
    virtual void Refresh() = 0;
    // The current printer's name, as Printers() lists it. A printer that can
    // name it without reading the list (the built-in one) need not ask a
    // print server.
    virtual QString PrinterName() { return Printers().value(PrinterIndex()); }

    // Name of the next spooled document.
    virtual void SetTitle(const QString &title) = 0;
    virtual QString Title() const = 0;

    // Starts the document and its first sheet.
    virtual void BeginDoc() = 0;
    // Ends the sheet and starts the next.
    virtual void NewPage() = 0;
    // Ends the document; raises PlatformError when the printer did not accept it.
    virtual void EndDoc() = 0;
    // Cancels the document unprinted.
    virtual void Abort() = 0;
    // Asks for the open document to be sent with a job option the print file
    // itself chose, named as CUPS names it ("copies", "sides"); the last
    // value given counts. A printer without job options ignores it.
    virtual void SetJobOption(const std::string &name, const std::string &value)
    {
        (void)name;
        (void)value;
    }
    virtual bool Printing() const = 0;
    // Whether the current printer prints in colour. A black-only printer gets
    // every ink as black; the settings preview shows what it would print.
    virtual bool PrintsColour() { return true; }
    // The file the last document was written to, for a printer that writes
    // files; empty for one that prints on paper.
    virtual QString LastPdfFile() const { return {}; }
    // While a document is open: the hidden file it is written to, for a
    // printer that writes files; it gets its final name at EndDoc.
    virtual QString PendingPdfFile() const { return {}; }
    // The print server's id of the job the last EndDoc handed over; 0 for a
    // printer without a server.
    virtual int LastJobId() const { return 0; }
    // What the server says of each of the jobs it accepted, in order. A job
    // under the id that carries another mark is not the one sent, and that
    // one is lost: a server that lost its jobs in a crash gives their ids to
    // new jobs.
    virtual std::vector<JobProgress> ProgressOf(const std::vector<SentJob> &jobs)
    {
        return std::vector<JobProgress>(jobs.size(), JobProgress::Unknown);
    }
    // Cancels a job the server holds; false when it could not.
    virtual bool CancelJob(int /*jobId*/) { return false; }
    // A mark the server keeps with the next job handed over, so that the job
    // can be found by it when its id never reached the caller (a process
    // killed while the server took the job). A printer without a server
    // ignores it.
    virtual void SetJobMark(const std::string &mark) { (void)mark; }
    // The id of the caller's job carrying mark, in any state; 0 when the
    // server has none, -1 when it cannot be asked (or there is no server).
    virtual int FindMarkedJob(const std::string &mark)
    {
        (void)mark;
        return -1;
    }

    // The sheet's canvas; valid between BeginDoc and EndDoc/Abort. Its
    // PixelsPerInch() is the printer's vertical resolution.
    virtual Canvas &GetCanvas() = 0;
    // Printable height of a sheet in device pixels.
    virtual int PageHeight() = 0;
    // Printable width of a sheet in device pixels; 0 when not known.
    virtual int PageWidth() = 0;

    // Jobs go to the printer called name (as Printers() lists it) until
    // UseChosenPrinter() puts the user's choice back: a pattern may print on
    // a printer of its own. False, with nothing changed, when no printer is
    // so called. Raises PlatformError while a document is open.
    virtual bool UsePrinterNamed(const QString &name);
    virtual void UseChosenPrinter();

    // Sends bytes unchanged as one document of the format (a MIME type) to the
    // current printer, titled Title(); for files the printer reads itself.
    // Raises PlatformError, with a message for the user, when the printer
    // refuses the format or does not take the document whole.
    virtual void SendDocument(const QByteArray &bytes, const QString &format);

    // For a printer that writes files: the folder and the file-name template
    // of the next jobs' files; empty ones leave the printer's own.
    virtual void SetFilePlace(const QString &folder, const QString &nameTemplate)
    {
        (void)folder;
        (void)nameTemplate;
    }

private:
    bool borrowed_ = false;
    int chosenIndex_ = -1;
};

// Position of the printer called name in printers: the one spelled exactly so,
// else the first whose name differs only in letter case (IndexOf of the
// printer list); -1 when there is none.
int IndexOfPrinter(const QStringList &printers, const QString &name);
