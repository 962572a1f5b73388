#pragma once

// A printer that keeps the record of the job in flight (jobjournal.h) around
// the printer it stands for: when an armed job is handed over, the record is
// on disk before the printer sees the job, and says so once the printer has
// accepted it. Everything else goes to the printer unchanged.

#include "platform/printer.h"
#include "service/jobjournal.h"

#include <functional>
#include <string>

struct PrintedPart;

class JournalPrinter : public Printer {
public:
    explicit JournalPrinter(Printer &printer) : printer_(printer) {}

    // The next EndDoc hands over the job of queuedName; by then part says
    // what the job printed of it.
    void Arm(const std::string &queuedName, HistoryResult why, const PrintedPart *part);
    // The job is dealt with (claimed and recorded, or never handed over): its
    // record goes.
    void Finish();
    void SetStepHook(JobStepHook hook) { hook_ = std::move(hook); }
    // The mark the job of jobId was sent with, when it was the last one this
    // printer handed over; else empty.
    std::string MarkOf(int jobId) const { return jobId == markedJob_ ? mark_ : std::string(); }

    QStringList Printers() override { return printer_.Printers(); }
    int PrinterIndex() override { return printer_.PrinterIndex(); }
    void SetPrinterIndex(int index) override { printer_.SetPrinterIndex(index); }
    void Refresh() override { printer_.Refresh(); }
    QString PrinterName() override { return printer_.PrinterName(); }
    void SetTitle(const QString &title) override { printer_.SetTitle(title); }
    QString Title() const override { return printer_.Title(); }
    void BeginDoc() override { printer_.BeginDoc(); }
    void NewPage() override { printer_.NewPage(); }
    void EndDoc() override;
    // Handed over as EndDoc hands over a drawn one.
    void SendDocument(const QByteArray &bytes, const QString &format) override;
    bool UsePrinterNamed(const QString &name) override { return printer_.UsePrinterNamed(name); }
    void UseChosenPrinter() override { printer_.UseChosenPrinter(); }
    void SetFilePlace(const QString &folder, const QString &nameTemplate) override
    {
        printer_.SetFilePlace(folder, nameTemplate);
    }
    void Abort() override { printer_.Abort(); }
    void SetJobOption(const std::string &name, const std::string &value) override
    {
        printer_.SetJobOption(name, value);
    }
    bool Printing() const override { return printer_.Printing(); }
    QString LastPdfFile() const override { return printer_.LastPdfFile(); }
    QString PendingPdfFile() const override { return printer_.PendingPdfFile(); }
    int LastJobId() const override { return printer_.LastJobId(); }
    void SetJobMark(const std::string &mark) override { printer_.SetJobMark(mark); }
    int FindMarkedJob(const std::string &mark) override { return printer_.FindMarkedJob(mark); }
    Canvas &GetCanvas() override { return printer_.GetCanvas(); }
    int PageHeight() override { return printer_.PageHeight(); }
    int PageWidth() override { return printer_.PageWidth(); }

private:
    // Hands the job over through handOver, with its record written first.
    void HandOver(const std::function<void()> &handOver);
    void Step(JobStep step) const
    {
        if (hook_)
            hook_(step);
    }

    Printer &printer_;
    JobStepHook hook_;
    std::string queuedName_;
    HistoryResult why_ = HistoryResult::Printed;
    const PrintedPart *part_ = nullptr;
    // The hidden folder holding the record written for the job; empty while
    // none is.
    std::string recordFolder_;
    int markedJob_ = 0;
    std::string mark_;
};
