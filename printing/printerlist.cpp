/*
 * Presents a CupsPrinter and the built-in PdfPrinter as one Printer, where current_ names the
 * selected printer and job_ the one holding an open document. Current() settles the default
 * lazily: a CUPS default queue selects cups_, no default selects pdf_, and an unreachable server
 * yields cups_ without fixing the choice. Selection calls refuse while job_ is set, so a document
 * ends on the printer it began on. Job calls keep the last failure message, CUPS job id and PDF
 * file. UsePrinterNamed saves the user's selection once, and UseChosenPrinter restores it.
 */
#include "printing/printerlist.h"

#include "platform/platformerror.h"

#include <utility>

using namespace Qt::StringLiterals;

PrinterList::PrinterList(std::function<QString()> pdfFolder) : pdf_(std::move(pdfFolder)) {}

PrinterList::~PrinterList() = default;

// The message is stored before the throw, so LastError() reports refusals as well as failures of
// the printers.
void PrinterList::Fail(const QString &message)
{
    lastError_ = message;
    throw PlatformError(message.toStdString());
}

void PrinterList::RefuseWhilePrinting()
{
    if (job_)
        Fail(u"Počas tlače sa tlačiareň nedá zmeniť."_s);
}

QString PrinterList::ServerError() { return cups_.ServerError(); }

QString PrinterList::ServerAddress() { return CupsPrinter::ServerAddress(); }

QStringList PrinterList::QueueNames() { return cups_.Printers(); }

QStringList PrinterList::Printers()
{
    QStringList names = cups_.Printers();
    names << PdfPrinter::Name();
    return names;
}

Printer &PrinterList::Current()
{
    if (current_)
        return *current_;
    // The default printer is unknown while the server is away; it is looked
    // up again once the list is read anew.
    if (cups_.ServerDown())
        return cups_;
    // The server answered here, so an empty default means there is no CUPS default and "PDF"
    // becomes the selected printer.
    const QString queue = cups_.DefaultQueue();
    if (queue.isEmpty()) {
        current_ = &pdf_;
    } else {
        cups_.ChooseQueue(queue);
        current_ = &cups_;
    }
    return *current_;
}

int PrinterList::PrinterIndex()
{
    const QStringList queues = cups_.Printers();
    // "PDF" follows the queues, so its index is the queue count: with 3 queues it is 3.
    if (&Current() == &pdf_)
        return int(queues.size());
    const QString queue = cups_.CurrentQueue();
    return queue.isEmpty() ? -1 : IndexOfPrinter(queues, queue);
}

void PrinterList::SetPrinterIndex(int index)
{
    RefuseWhilePrinting();
    const QStringList queues = cups_.Printers();
    // With the server away, both selections are cleared so that the next Current() asks for the
    // default again.
    if (index == -1 && cups_.ServerDown()) {
        cups_.SetPrinterIndex(-1);
        current_ = nullptr;
        return;
    }
    if (index == -1) {
        const QString queue = cups_.DefaultQueue();
        // A default queue missing from the list gives -1, which fails below.
        index = queue.isEmpty() ? int(queues.size()) : int(queues.indexOf(queue));
    }
    // Valid indexes run from 0 to the queue count inclusive: with 2 queues, 0 and 1 are queues, 2
    // is "PDF" and 3 fails.
    if (index < 0 || index > int(queues.size()))
        Fail(u"Tlačiareň číslo %1 neexistuje."_s.arg(index));
    if (index == int(queues.size())) {
        current_ = &pdf_;
    } else {
        cups_.SetPrinterIndex(index);
        current_ = &cups_;
    }
}

void PrinterList::SelectPdfPrinter()
{
    RefuseWhilePrinting();
    current_ = &pdf_;
}

void PrinterList::SelectQueue(const QString &name)
{
    RefuseWhilePrinting();
    cups_.ChooseQueue(name);
    current_ = &cups_;
}

void PrinterList::Refresh() { cups_.Refresh(); }

bool PrinterList::UsePrinterNamed(const QString &name)
{
    RefuseWhilePrinting();
    const QStringList names = Printers();
    const int index = IndexOfPrinter(names, name);
    if (index < 0)
        return false;
    // Only the first call saves the selection, so a chain of route printers still returns to the
    // user's. A null current_ is saved too, and restoring it makes Current() look up the default
    // again.
    if (!chosen_)
        chosen_ = Choice{current_, cups_.ChosenQueue()};
    // Printers() ends with "PDF", so its last index selects pdf_.
    if (index == int(names.size()) - 1) {
        current_ = &pdf_;
    } else {
        cups_.ChooseQueue(names[index]);
        current_ = &cups_;
    }
    return true;
}

void PrinterList::UseChosenPrinter()
{
    // With nothing saved it returns before the printing check, so it does not throw during a job.
    if (!chosen_)
        return;
    RefuseWhilePrinting();
    current_ = chosen_->current;
    cups_.ChooseQueue(chosen_->queue);
    chosen_.reset();
}

QString PrinterList::PrinterName()
{
    return &Current() == &pdf_ ? PdfPrinter::Name() : cups_.CurrentQueue();
}

bool PrinterList::IsPdfPrinter() { return &Current() == &pdf_; }

void PrinterList::SetTitle(const QString &title) { title_ = title; }

QString PrinterList::Title() const { return title_; }

void PrinterList::SetPdfOutput(const QString &fileName) { pdf_.SetOutputFile(fileName); }

const PrinterChoices *PrinterList::CurrentChoices()
{
    if (&Current() == &pdf_)
        return pdf_.Choices();
    return cups_.ChoicesFor(cups_.CurrentQueue());
}

void PrinterList::ChooseForCurrent(const PrinterChoices &choices)
{
    RefuseWhilePrinting();
    if (&Current() == &pdf_) {
        pdf_.SetChoices(choices);
    } else {
        cups_.SetChoices(cups_.CurrentQueue(), choices);
    }
}

ChoicesByPrinter PrinterList::AllChoices() const
{
    ChoicesByPrinter all = cups_.AllChoices();
    // The built-in printer's choices go under its name and replace any queue entry of the same
    // name.
    if (const PrinterChoices *pdf = pdf_.Choices())
        all[PdfPrinter::Name()] = *pdf;
    return all;
}

void PrinterList::SetAllChoices(const ChoicesByPrinter &choices)
{
    RefuseWhilePrinting();
    for (const auto &[name, chosen] : choices) {
        // Every name other than the built-in's is handed to cups_ as a queue name.
        if (name == PdfPrinter::Name()) {
            pdf_.SetChoices(chosen);
        } else {
            cups_.SetChoices(name, chosen);
        }
    }
}

PrinterGeometry PrinterList::CurrentGeometry()
{
    if (&Current() == &pdf_)
        return pdf_.Geometry();
    return cups_.Geometry();
}

void PrinterList::BeginDoc()
{
    if (job_)
        Fail(u"Tlačový dokument je už otvorený."_s);
    lastError_.clear();
    Printer &printer = Current();
    printer.SetTitle(title_);
    try {
        printer.BeginDoc();
    } catch (const PlatformError &e) {
        lastError_ = QString::fromUtf8(e.what());
        throw;
    }
    // job_ is set only after BeginDoc succeeds, so a failed begin leaves no open document.
    job_ = &printer;
}

void PrinterList::NewPage()
{
    if (!job_)
        Fail(u"Nie je otvorený žiadny tlačový dokument."_s);
    job_->NewPage();
}

void PrinterList::EndDoc()
{
    if (!job_)
        Fail(u"Nie je otvorený žiadny tlačový dokument."_s);
    // Whatever happens from here, the document is closed.
    Printer &printer = *std::exchange(job_, nullptr);
    // The results are cleared before EndDoc, so a failure leaves 0 and an empty file name rather
    // than the previous job's.
    lastJobId_ = 0;
    lastPdfFile_.clear();
    try {
        printer.EndDoc();
    } catch (const PlatformError &e) {
        lastError_ = QString::fromUtf8(e.what());
        throw;
    }
    lastJobId_ = &printer == &cups_ ? cups_.LastJobId() : 0;
    lastPdfFile_ = printer.LastPdfFile();
}

void PrinterList::SendDocument(const QByteArray &bytes, const QString &format)
{
    // A whole document sent at once is refused while a BeginDoc document is open on either
    // printer.
    if (job_)
        Fail(u"Tlačový dokument je už otvorený."_s);
    lastError_.clear();
    lastJobId_ = 0;
    lastPdfFile_.clear();
    Printer &printer = Current();
    printer.SetTitle(title_);
    try {
        printer.SendDocument(bytes, format);
    } catch (const PlatformError &e) {
        lastError_ = QString::fromUtf8(e.what());
        throw;
    }
    lastJobId_ = &printer == &cups_ ? cups_.LastJobId() : 0;
    lastPdfFile_ = printer.LastPdfFile();
}

void PrinterList::SetFilePlace(const QString &folder, const QString &nameTemplate)
{
    pdf_.SetFilePlace(folder, nameTemplate);
}

void PrinterList::Abort()
{
    if (job_)
        std::exchange(job_, nullptr)->Abort();
}

bool PrinterList::Printing() const { return job_ != nullptr; }

bool PrinterList::PrintsColour() { return Current().PrintsColour(); }

Canvas &PrinterList::GetCanvas()
{
    if (!job_)
        Fail(u"Nie je otvorený žiadny tlačový dokument."_s);
    return job_->GetCanvas();
}

// During a document the size comes from the printer holding it; otherwise Current() answers and
// may settle the default.
int PrinterList::PageHeight() { return job_ ? job_->PageHeight() : Current().PageHeight(); }

int PrinterList::PageWidth() { return job_ ? job_->PageWidth() : Current().PageWidth(); }
