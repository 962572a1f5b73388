#pragma once

// The print queues of the CUPS server (CUPS_SERVER names another than the
// local one) as a printer: the list of queues, the one chosen by its name, and
// jobs sent to it.
//
// A job is drawn into a PDF by PdfWriter at the queue's resolution and paper
// size, its fonts formed through fontconfig and FreeType, and handed to CUPS
// as a whole when the document ends, so EndDoc succeeds only once CUPS has
// accepted the job and given it a job id; otherwise it raises PlatformError
// with the server's reason. Nothing ever prints on a queue other than the one
// chosen: the choice follows the queue's name, and a queue that has left the
// server makes its jobs fail.

#include "platform/printer.h"
#include "printing/printerchoices.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CupsPrinter : public Printer {
public:
    CupsPrinter();
    ~CupsPrinter() override;
    Q_DISABLE_COPY_MOVE(CupsPrinter)

    // The queues (an lpoptions instance as "queue/instance") in the server's
    // order. Read at first use and after Refresh().
    QStringList Printers() override;
    // Position of the chosen queue in Printers(), or of the server's default
    // while none is chosen; -1 when that queue is not in the list read last
    // (its jobs then fail instead of printing elsewhere) or there is none.
    int PrinterIndex() override;
    // -1 chooses no queue: the server's default is taken at the first job.
    void SetPrinterIndex(int index) override;
    // Drops the queue list and what was read about the queues; the chosen
    // queue stays, by its name.
    void Refresh() override;

    // The job name CUPS shows.
    void SetTitle(const QString &title) override;
    QString Title() const override;

    void BeginDoc() override;
    void NewPage() override;
    // Hands the document to CUPS.
    void EndDoc() override;
    // Hands bytes to CUPS as they are, as a job of the format: a PDF file to
    // be rendered by the server, or "application/vnd.cups-raw" for a printer
    // that reads the file itself.
    void SendDocument(const QByteArray &bytes, const QString &format) override;
    // Drops the document; nothing reaches CUPS.
    void Abort() override;
    // Sent with the job after the queue's own options and before the
    // choices made for the printer in its dialog, which take precedence.
    void SetJobOption(const std::string &name, const std::string &value) override;
    bool Printing() const override;
    // False when the current queue says it prints black only (its driver
    // makes it a black-and-white printer without colour); a queue that says
    // nothing (a raw one) keeps the colours.
    bool PrintsColour() override;

    Canvas &GetCanvas() override;
    // Printable height of a sheet in device pixels: the paper's height less the
    // queue's top and bottom margins. The canvas's (0, 0) is the top left
    // corner of the printable area; a queue that reports no margins has 1/6
    // inch on every side.
    int PageHeight() override;
    int PageWidth() override;

    // Chooses the queue called name (as listed) without asking the server;
    // an empty name chooses none, so the server's default is taken.
    void ChooseQueue(const QString &name);
    // The queue chosen, empty while none is; asks nothing.
    QString ChosenQueue() const { return chosenQueue_; }
    // The queue jobs go to: the chosen one, else the server's default (which
    // becomes the chosen one); empty while there is none or the server
    // cannot be asked.
    QString CurrentQueue();
    // The server's default queue; empty when it has none or cannot be asked.
    QString DefaultQueue();
    // True when the list read last could not be read because the server
    // could not be asked, rather than because it has no queues.
    bool ServerDown();
    // Why the server could not be asked for its queues (empty when it
    // answered), and the address it was asked at.
    QString ServerError();
    static QString ServerAddress();

    // The choices of the setup dialog for queue: they travel with its jobs
    // only, and replace those given for it before. Each queue keeps its own.
    void SetChoices(const QString &queue, const PrinterChoices &choices);
    // The choices for queue, null when none were given.
    const PrinterChoices *ChoicesFor(const QString &queue) const;
    // Every queue's choices, by the queue's name.
    const std::map<QString, PrinterChoices> &AllChoices() const { return choices_; }
    // Resolution and sheet of the current queue's jobs.
    PrinterGeometry Geometry();

    // The CUPS job id of the job the last EndDoc handed over.
    int LastJobId() const override { return lastJobId_; }
    // Asks the server for its active jobs, and for the others only when one
    // asked about is not among them.
    std::vector<JobProgress> ProgressOf(const std::vector<SentJob> &jobs) override;
    bool CancelJob(int jobId) override;
    // The mark travels as a job attribute of its own, which the server keeps
    // with the job and passes to nobody who does not ask for it.
    void SetJobMark(const std::string &mark) override { mark_ = mark; }
    int FindMarkedJob(const std::string &mark) override;
    static constexpr char kJobMarkAttribute[] = "velotyp-job-mark";

private:
    struct Queue {
        QString name; // as listed: "queue" or "queue/instance"
        bool isDefault = false;
    };
    class Job;

    std::vector<Queue> queues_;
    bool listRead_ = false;
    bool serverDown_ = false;
    QString serverError_;
    QString chosenQueue_;
    QString title_;
    std::map<QString, PrinterChoices> choices_;
    std::unique_ptr<PrinterGeometry> geometry_;
    std::unique_ptr<Job> job_;
    int lastJobId_ = 0;
    std::string mark_; // for the next job only
    // The server was seen to keep the mark of a job: one without it is not
    // the job sent.
    bool marksKept_ = false;

    [[noreturn]] static void Fail(const QString &message);
    void ReadList();
    // A job of the current queue with its spool file open and its options.
    std::unique_ptr<Job> SpoolJob();
    void SendJob(Job &job, const QByteArray &format);
};
