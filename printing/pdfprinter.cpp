/*
 * Implements the built-in PDF printer. BeginDoc opens a hidden temporary file in the destination
 * folder and a PdfWriter drawing into it; NewPage and GetCanvas work on that open job; EndDoc
 * finishes the writer and publishes the file, either over the output file or under a new name in
 * the folder. SendDocument skips drawing and publishes ready PDF bytes the same way. job_ exists
 * only between BeginDoc and EndDoc or Abort and holds file and writer together, so both go at
 * once.
 */
#include "printing/pdfprinter.h"

#include "pdf/pdfwriter.h"
#include "platform/platformerror.h"
#include "platform/programfolder.h"
#include "printing/pdfname.h"
#include "printing/pdfoutputfile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>

using namespace Qt::StringLiterals;

namespace {

// The resolution the PDF's bitmaps and positions are drawn at.
constexpr int kPdfDpi = 600;

} // namespace

// One document: the PDF being drawn into its output file.
class PdfPrinter::Job {
public:
    PdfOutputFile file;
    std::unique_ptr<PdfWriter> device;

    // An unfinished writer is aborted before the file goes, so a job dropped midway (Abort, a
    // failed BeginDoc or EndDoc) publishes nothing; the file's own destructor then removes the
    // temporary file.
    ~Job()
    {
        // The device writes into the file, so it goes before the file does.
        if (device && device->Active())
            device->Abort();
        device.reset();
    }
};

PdfPrinter::PdfPrinter(std::function<QString()> folder) : folder_(std::move(folder)) {}

PdfPrinter::~PdfPrinter() = default;

QString PdfPrinter::Name() { return u"PDF"_s; }

// Empty whenever no job is open.
QString PdfPrinter::PendingPdfFile() const { return job_ ? job_->file.TempPath() : QString(); }

void PdfPrinter::Fail(const QString &message) { throw PlatformError(message.toStdString()); }

QStringList PdfPrinter::Printers() { return {Name()}; }

int PdfPrinter::PrinterIndex() { return 0; }

// Nothing to switch to: only index 0 exists, and -1 selects it too.
void PdfPrinter::SetPrinterIndex(int index)
{
    if (job_)
        Fail(u"Počas tlače sa tlačiareň nedá zmeniť."_s);
    if (index != -1 && index != 0)
        Fail(u"Tlačiareň číslo %1 neexistuje."_s.arg(index));
}

// The list is fixed, so there is nothing to reread.
void PdfPrinter::Refresh() {}

void PdfPrinter::SetTitle(const QString &title) { title_ = title; }

QString PdfPrinter::Title() const { return title_; }

void PdfPrinter::SetOutputFile(const QString &fileName) { outputFile_ = fileName; }

void PdfPrinter::SetChoices(const PrinterChoices &choices)
{
    // Copied, so the caller's object need not outlive this printer.
    choices_ = std::make_unique<PrinterChoices>(choices);
}

const PrinterChoices *PdfPrinter::Choices() const { return choices_.get(); }

void PdfPrinter::SetFilePlace(const QString &folder, const QString &nameTemplate)
{
    // A non-empty folder here wins over the folder callback; the template is read by NameForJob.
    placeFolder_ = folder;
    nameTemplate_ = nameTemplate;
}

QString PdfPrinter::NameForJob(const QString &folder) const
{
    const QDir dir(folder);
    // taken() checks names relative to folder, so {n} takes the first number with no such file
    // there.
    return PdfNameFromTemplate(nameTemplate_, title_, QDateTime::currentDateTime(),
                               [&dir](const QString &name) { return dir.exists(name); });
}

// Tried in order: the folder set by SetFilePlace, then the callback, asked anew on each call, then
// "pdf" in the program folder.
QString PdfPrinter::FolderForJob() const
{
    if (!placeFolder_.isEmpty())
        return placeFolder_;
    if (folder_)
        return folder_();
    return QDir(ProgramFolder()).filePath(u"pdf"_s);
}

PrinterGeometry PdfPrinter::Geometry() const
{
    PrinterGeometry geometry;
    geometry.dpi = kPdfDpi;
    // Without a saved layout the default PageLayout is used; either one passes through
    // WithPrintableArea.
    if (choices_ && choices_->hasLayout)
        geometry.layout = choices_->layout;
    geometry.layout = WithPrintableArea(geometry.layout);
    return geometry;
}

void PdfPrinter::BeginDoc()
{
    if (job_)
        Fail(u"Tlačový dokument je už otvorený."_s);
    const PrinterGeometry geometry = Geometry();
    auto job = std::make_unique<Job>();
    // With an output file, the temporary file lies in that file's folder and the folder is never
    // created; otherwise the job folder is created when missing.
    const bool toFile = !outputFile_.isEmpty();
    const QString folder = toFile ? QFileInfo(outputFile_).absolutePath() : FolderForJob();
    QString error;
    // A throw here destroys the local job, removing its temporary file, and job_ stays null.
    if (!job->file.Open(folder, !toFile, &error))
        Fail(error);
    job->device = std::make_unique<PdfWriter>(job->file.Device(), geometry.dpi, geometry.layout);
    job->device->SetTitle(title_);
    job->device->SetCreator(u"Velotyp"_s);
    if (!job->device->Begin())
        Fail(u"Tlačový dokument sa nedá začať: %1"_s.arg(job->device->ErrorString()));
    // job_ is set only after Begin succeeds, so Printing() is never true for a half-opened job.
    job_ = std::move(job);
}

void PdfPrinter::NewPage()
{
    if (!job_)
        Fail(u"Nie je otvorený žiadny tlačový dokument."_s);
    job_->device->NewPage();
}

void PdfPrinter::EndDoc()
{
    if (!job_)
        Fail(u"Nie je otvorený žiadny tlačový dokument."_s);
    // Whatever happens from here, the document is closed.
    const std::unique_ptr<Job> job = std::move(job_);
    // Cleared before anything can fail, so after a failed EndDoc it is empty.
    lastPdfFile_.clear();
    // A throw here destroys the moved-out job, which discards the temporary file.
    if (!job->device->End())
        Fail(u"Tlačový dokument sa nepodarilo dokončiť: %1"_s.arg(job->device->ErrorString()));
    QString error;
    if (!outputFile_.isEmpty()) {
        if (!job->file.PublishAs(outputFile_, &error))
            Fail(error);
        lastPdfFile_ = outputFile_;
        return;
    }
    // The name is made when publishing, so {time} and the taken check reflect the job's end;
    // PublishBeside still appends "-2", "-3" if the name is taken by then.
    const QString path = job->file.PublishBeside(NameForJob(FolderForJob()), &error);
    if (path.isEmpty())
        Fail(error);
    lastPdfFile_ = path;
}

void PdfPrinter::SendDocument(const QByteArray &bytes, const QString &format)
{
    // Refused during an open job, whose temporary file and state would otherwise mix with this
    // one.
    if (job_)
        Fail(u"Tlačový dokument je už otvorený."_s);
    if (format != u"application/pdf"_s)
        Fail(u"Tlačiareň PDF nevie tlačiť súbory bez úprav; zvoľte pre ne inú tlačiareň."_s);
    // Cleared first, as in EndDoc, so a failure leaves no stale path.
    lastPdfFile_.clear();
    // Local: any Fail below throws, and its destructor discards the temporary file.
    PdfOutputFile file;
    QString error;
    const bool toFile = !outputFile_.isEmpty();
    const QString folder = toFile ? QFileInfo(outputFile_).absolutePath() : FolderForJob();
    if (!file.Open(folder, !toFile, &error))
        Fail(error);
    // A short write counts as failure.
    if (file.Device()->write(bytes) != bytes.size())
        Fail(u"Súbor PDF sa nepodarilo zapísať: %1"_s.arg(file.Device()->errorString()));
    if (toFile) {
        if (!file.PublishAs(outputFile_, &error))
            Fail(error);
        lastPdfFile_ = outputFile_;
        return;
    }
    const QString path = file.PublishBeside(NameForJob(folder), &error);
    if (path.isEmpty())
        Fail(error);
    lastPdfFile_ = path;
}

// Destroying the job aborts its writer and removes its temporary file; with no job open this does
// nothing.
void PdfPrinter::Abort() { job_.reset(); }

bool PdfPrinter::Printing() const { return job_ != nullptr; }

Canvas &PdfPrinter::GetCanvas()
{
    if (!job_)
        Fail(u"Nie je otvorený žiadny tlačový dokument."_s);
    return job_->device->GetCanvas();
}

int PdfPrinter::PageHeight()
{
    // While a job is open the writer's own page size answers; otherwise it is computed from
    // Geometry() at its resolution.
    if (job_)
        return job_->device->PageHeight();
    const PrinterGeometry geometry = Geometry();
    return geometry.layout.PrintableAreaPixels(geometry.dpi).height();
}

int PdfPrinter::PageWidth()
{
    // Same rule as PageHeight: the writer when a job is open, otherwise Geometry().
    if (job_)
        return job_->device->PageWidth();
    const PrinterGeometry geometry = Geometry();
    return geometry.layout.PrintableAreaPixels(geometry.dpi).width();
}
