#pragma once

// The printer object: the CUPS queues, followed by the built-in printer
// "PDF", as one list with a current printer. Jobs go to the current one; the
// selection follows the printer's name, so nothing ever prints on a printer
// other than the one selected.

#include "platform/printer.h"
#include "printing/cupsprinter.h"
#include "printing/pdfprinter.h"
#include "printing/printerchoicesfile.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class PrinterList : public Printer {
public:
    // pdfFolder tells "PDF" where to write (see PdfPrinter).
    explicit PrinterList(std::function<QString()> pdfFolder = {});
    ~PrinterList() override;
    Q_DISABLE_COPY_MOVE(PrinterList)

    // The CUPS queues in the server's order, then "PDF". Read at first use
    // and after Refresh().
    QStringList Printers() override;
    // Position of the current printer in Printers(): the default printer until
    // one is selected. -1 when the selected queue is no longer in the list read
    // last; its jobs then fail instead of printing elsewhere.
    int PrinterIndex() override;
    // -1 selects the CUPS default printer, or "PDF" when CUPS has none. While
    // the server cannot be reached the default stays open: PrinterIndex() is
    // -1 and jobs fail until a later Refresh() finds the server again.
    void SetPrinterIndex(int index) override;
    // Selects "PDF" without asking the server for its list: a job to a PDF
    // file then never waits for CUPS.
    void SelectPdfPrinter();
    // Selects the queue called name (as listed).
    void SelectQueue(const QString &name);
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
    void SetJobOption(const std::string &name, const std::string &value) override
    {
        if (job_)
            job_->SetJobOption(name, value);
    }
    bool Printing() const override;
    // The current printer's: "PDF" keeps the colours.
    bool PrintsColour() override;
    QString LastPdfFile() const override { return lastPdfFile_; }
    QString PendingPdfFile() const override { return pdf_.PendingPdfFile(); }

    Canvas &GetCanvas() override;
    // Printable height and width of the current printer's sheets in device
    // pixels (see CupsPrinter and PdfPrinter).
    int PageHeight() override;
    int PageWidth() override;

    // A route's printer for the next jobs; the user's choice, also a queue
    // that has left the server or a default not known yet, comes back whole.
    bool UsePrinterNamed(const QString &name) override;
    // To the current printer; the place to the built-in "PDF".
    void SendDocument(const QByteArray &bytes, const QString &format) override;
    void SetFilePlace(const QString &folder, const QString &nameTemplate) override;
    void UseChosenPrinter() override;

    // Name of the current printer (see PrinterIndex).
    QString PrinterName() override;
    // True while "PDF" is the current printer.
    bool IsPdfPrinter();
    // The queues without "PDF", as read last.
    QStringList QueueNames();

    // The choices of the printer setup dialog for the current printer, null
    // when none were made; ChooseForCurrent makes them the current printer's.
    // Each printer keeps its own, and they travel with its jobs only.
    const PrinterChoices *CurrentChoices();
    void ChooseForCurrent(const PrinterChoices &choices);
    // Every printer's choices by its name ("PDF" for the built-in printer),
    // to be kept across starts; SetAllChoices puts them back.
    ChoicesByPrinter AllChoices() const;
    void SetAllChoices(const ChoicesByPrinter &choices);
    // Resolution and page layout of the current printer's sheets.
    PrinterGeometry CurrentGeometry();

    // For the command line: while fileName is not empty, "PDF" writes each job
    // to exactly that file (see PdfPrinter::SetOutputFile).
    void SetPdfOutput(const QString &fileName);

    // What the last EndDoc produced: the CUPS job id (0 for "PDF").
    int LastJobId() const override { return lastJobId_; }
    // Jobs are followed on the print server whichever printer is current.
    std::vector<JobProgress> ProgressOf(const std::vector<SentJob> &jobs) override
    {
        return cups_.ProgressOf(jobs);
    }
    bool CancelJob(int jobId) override { return cups_.CancelJob(jobId); }
    // Only CUPS jobs carry marks; "PDF" finds its output by the file's identity.
    void SetJobMark(const std::string &mark) override { cups_.SetJobMark(mark); }
    int FindMarkedJob(const std::string &mark) override { return cups_.FindMarkedJob(mark); }
    // The message of the last failure raised, kept for a caller that only
    // learns that the job failed.
    QString LastError() const { return lastError_; }
    // Why the print server could not be asked for its queues (empty when it
    // answered), and the address it was asked at.
    QString ServerError();
    static QString ServerAddress();

private:
    CupsPrinter cups_;
    PdfPrinter pdf_;
    // The printer selected; null until the default is known.
    Printer *current_ = nullptr;
    Printer *job_ = nullptr;
    // The user's choice while a route's printer is used.
    struct Choice {
        Printer *current;
        QString queue;
    };
    std::optional<Choice> chosen_;
    QString title_;
    int lastJobId_ = 0;
    QString lastPdfFile_;
    QString lastError_;

    [[noreturn]] void Fail(const QString &message);
    // The printer jobs go to now: the selected one, else the default (which
    // becomes the selected one once it is known).
    Printer &Current();
    void RefuseWhilePrinting();
};
