#pragma once

// The printer object over CUPS: the print queues of the CUPS server
// (CUPS_SERVER names another than the local one), followed by the built-in
// printer "PDF", which writes each job as a PDF file.
//
// A job is drawn into a PDF by PdfWriter at the printer's resolution and paper
// size (Qt still chooses and measures the fonts) and handed to CUPS as a whole when the document
// ends, so EndDoc succeeds only once CUPS has accepted the job and given it a job id; otherwise it
// raises PlatformError with the server's reason. Nothing ever prints on a printer other than the
// one selected: the selection follows the printer's name, and a queue that has left the server
// makes its jobs fail.

#include "platform/pagelayout.h"
#include "platform/printer.h"
#include "printing/cupsoptions.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QPrinter;

class CupsPrinter : public Printer {
public:
    // pdfFolder tells the built-in printer "PDF" where to write, asked anew
    // for every job; without it the files go to "pdf" beside the executable.
    explicit CupsPrinter(std::function<QString()> pdfFolder = {});
    ~CupsPrinter() override;
    Q_DISABLE_COPY_MOVE(CupsPrinter)

    // The CUPS queues (an lpoptions instance as "queue/instance") in the
    // server's order, then "PDF". Read at first use and after Refresh().
    QStringList Printers() override;
    // Position of the current printer in Printers(): the default printer until
    // one is selected. -1 when the selected queue is no longer in the list read
    // last; its jobs then fail instead of printing elsewhere.
    int PrinterIndex() override;
    // -1 selects the CUPS default printer, or "PDF" when CUPS has none. While
    // the server cannot be reached the default stays open: PrinterIndex() is
    // -1 and jobs fail until a later Refresh() finds the server again.
    void SetPrinterIndex(int index) override;
    // Selects the built-in printer "PDF" without asking the server for its
    // list: a job to a PDF file then never waits for CUPS.
    void SelectPdfPrinter();
    // Drops the printer list and what was read about the printers; the
    // selected printer stays, by its name.
    void Refresh() override;

    // The job name CUPS shows; for "PDF", its base name names the file.
    void SetTitle(const QString &title) override;
    QString Title() const override;

    void BeginDoc() override;
    void NewPage() override;
    // Hands the document to CUPS, or publishes the PDF file of "PDF".
    void EndDoc() override;
    // Drops the document; nothing reaches CUPS or the PDF folder.
    void Abort() override;
    bool Printing() const override;

    Canvas &GetCanvas() override;
    // Printable height of a sheet in device pixels: the paper's height less the
    // printer's top and bottom margins. The canvas's (0, 0) is the top left
    // corner of the printable area; a printer that reports no margins, and
    // "PDF", have 1/6 inch on every side.
    int PageHeight() override;
    int PageWidth() override;

    // The name of the built-in printer.
    static QString PdfPrinterName();
    // Name of the current printer (see PrinterIndex).
    QString PrinterName() override;
    // True while the built-in printer is the current one.
    bool IsPdfPrinter();

    // The printer setup dialog. SetupPrinter() gives a QPrinter set to the
    // current printer with the options applied before, for QPrintDialog to edit;
    // once the user confirms, ApplySetup() with that QPrinter makes the printer
    // chosen there current and its options (copies, duplex, paper size and
    // orientation, colour and the dialog's further job options) travel with
    // the following jobs, which are only sent on that printer. Choosing output
    // to a PDF file in the dialog selects "PDF", which takes the paper size and
    // orientation only. ApplySetup then refreshes the printer object. It raises
    // PlatformError while a document is open or when the printer chosen is not
    // in the list. The QPrinter lives until the next SetupPrinter().
    //
    // Both are defined in the library velotyp_printdialog, which links
    // QtPrintSupport; a program that never shows the dialog links without it.
    QPrinter &SetupPrinter();
    void ApplySetup(const QPrinter &printer);

    // For the command line: while fileName is not empty, "PDF" writes each job
    // to exactly that file, replacing it once the job is complete, instead of a
    // new file in its folder.
    void SetPdfOutput(const QString &fileName);

    // What the last EndDoc produced: the CUPS job id (0 for "PDF") and, for
    // "PDF", the file written.
    int LastJobId() const { return lastJobId_; }
    QString LastPdfFile() const override { return lastPdfFile_; }
    // The message of the last failure raised, kept for a caller that only
    // learns that the job failed.
    QString LastError() const { return lastError_; }
    // Why the print server could not be asked for its queues (empty when it
    // answered), and the address it was asked at.
    QString ServerError();
    static QString ServerAddress();

    // Resolution and page layout of the current printer's sheets; the
    // layout's margins bound the printable area.
    struct Geometry {
        int dpi = 600;
        PageLayout layout;
    };
    Geometry CurrentGeometry();

private:
    QString PdfFolderForJob() const;
    struct Queue {
        QString name; // as listed: "queue" or "queue/instance"
        bool isDefault = false;
    };
    // The selected printer: a queue by name, the built-in printer, or the
    // default (nothing chosen yet).
    enum class Choice { Default, Queue, Builtin };
    struct Setup {
        QString printer; // queue the options belong to ("" for "PDF")
        bool builtin = false;
        bool hasLayout = false;
        PageLayout layout;
        CupsOptions options;
    };
    class Job;

    std::vector<Queue> queues_;
    bool listRead_ = false;
    bool serverDown_ = false;
    QString serverError_;
    Choice choice_ = Choice::Default;
    QString chosenQueue_;
    QString title_;
    QString pdfOutput_;
    std::function<QString()> pdfFolder_;
    std::unique_ptr<Setup> setup_;
    // Shared, not unique: its deleter is made where the QPrinter is, so that
    // destroying a CupsPrinter needs no QtPrintSupport.
    std::shared_ptr<QPrinter> setupPrinter_;
    std::unique_ptr<Geometry> geometry_;
    std::unique_ptr<Job> job_;
    int lastJobId_ = 0;
    QString lastPdfFile_;
    QString lastError_;

    [[noreturn]] void Fail(const QString &message);
    void ReadList();
    // The queues' names in the order of the list read last, without "PDF".
    QStringList QueueNames() const;
    // The printer jobs go to now: the queue's name, or empty for "PDF".
    bool ResolveChoice(QString *queue);
    int DefaultIndex();
    bool SetupAppliesToCurrent();
    void EndQueueJob(Job &job);
    void EndPdfJob(Job &job);
};
