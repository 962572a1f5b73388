#include "printing/cupsprinter.h"

#include "pdf/pdfwriter.h"
#include "platform/leftovers.h"
#include "platform/platformerror.h"
#include "platform/programfolder.h"
#include "printing/cupslibrary.h"
#include "printing/pdfoutputfile.h"
#include "printing/quoted.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRect>
#include <QSizeF>
#include <QTemporaryDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDefaultDpi = 600;
// IPP names (the job name) hold at most 255 bytes; the server refuses longer.
constexpr qsizetype kJobNameBytes = 255;

// Margins of the area a printer can print on where it reports none: 1/6 inch
// on every side, the usual office printer's. The built-in printer keeps them
// too, so its PDF shows what such a printer would print.
constexpr qreal kUsualMarginMillimetres = 25.4 / 6;

// A4 upright, without margins.
PageLayout BuiltinLayout() { return PageLayout(); }

// The layout whose paint rectangle is the printable area: the canvas starts at
// its corner, so margins of 0 in the settings never put text where a printer
// cannot print it.
PageLayout WithPrintableArea(PageLayout layout)
{
    if (!layout.margins.isNull())
        return layout;
    const qreal m = kUsualMarginMillimetres;
    // Paper too small for them keeps none.
    layout.SetMarginsInMillimetres(QMarginsF(m, m, m, m));
    return layout;
}

// "queue/instance" names an lpoptions instance of a queue.
std::pair<QByteArray, QByteArray> SplitInstance(const QString &name)
{
    const qsizetype slash = name.indexOf(u'/');
    if (slash < 0)
        return {name.toUtf8(), {}};
    return {name.left(slash).toUtf8(), name.mid(slash + 1).toUtf8()};
}

// The job name as the server accepts it: cut at the front, where a long path
// says least, keeping whole characters.
QByteArray JobName(const QString &title)
{
    QString name = title.isEmpty() ? u"Velotyp"_s : title;
    QByteArray bytes = name.toUtf8();
    if (bytes.size() <= kJobNameBytes)
        return bytes;
    const QString ellipsis = u"\u2026"_s;
    while ((ellipsis + name).toUtf8().size() > kJobNameBytes)
        name.remove(0, 1);
    return (ellipsis + name).toUtf8();
}

// A CUPS destination looked up afresh; freed with the object.
class NamedDest {
public:
    explicit NamedDest(const QString &name)
    {
        const auto [queue, instance] = SplitInstance(name);
        dest_ = Cups().getNamedDest(CUPS_HTTP_DEFAULT, queue.constData(),
                                    instance.isEmpty() ? nullptr : instance.constData());
    }
    ~NamedDest()
    {
        if (dest_)
            Cups().freeDests(1, dest_);
    }
    NamedDest(const NamedDest &) = delete;
    NamedDest &operator=(const NamedDest &) = delete;
    cups_dest_t *get() const { return dest_; }

private:
    cups_dest_t *dest_ = nullptr;
};

// Resolution and paper of a queue as the server reports them, the defaults
// where it reports none (a raw queue has no driver to say).
CupsPrinter::Geometry QueueGeometry(const QString &name)
{
    CupsPrinter::Geometry geometry;
    geometry.dpi = kDefaultDpi;
    geometry.layout = BuiltinLayout();
    NamedDest dest(name);
    if (!dest.get())
        return geometry;
    cups_dinfo_t *info = Cups().copyDestInfo(CUPS_HTTP_DEFAULT, dest.get());
    if (!info)
        return geometry;
    cups_size_t size{};
    if (Cups().getDestMediaDefault(CUPS_HTTP_DEFAULT, dest.get(), info, 0, &size) && size.width > 0
        && size.length > 0) {
        // CUPS gives sizes and margins in hundredths of millimetres.
        PageLayout layout;
        layout.paper = PaperPoints(QSizeF(size.width / 100.0, size.length / 100.0));
        // Margins larger than the paper leave none.
        layout.SetMarginsInMillimetres(QMarginsF(size.left / 100.0, size.top / 100.0,
                                                 size.right / 100.0, size.bottom / 100.0));
        geometry.layout = layout;
    }
    if (ipp_attribute_t *resolution =
            Cups().findDestDefault(CUPS_HTTP_DEFAULT, dest.get(), info, "printer-resolution")) {
        ipp_res_t units = IPP_RES_PER_INCH;
        int down = 0;
        Cups().ippGetResolution(resolution, 0, &down, &units);
        if (units == IPP_RES_PER_CM)
            down = int(down * 2.54 + 0.5);
        if (down > 0)
            geometry.dpi = down;
    }
    Cups().freeDestInfo(info);
    return geometry;
}

} // namespace

// One printer document: the PDF being drawn and where it goes when it ends.
class CupsPrinter::Job {
public:
    bool builtin = false;
    QString queue;
    std::unique_ptr<QTemporaryDir> spoolDir; // private, for a queue's job
    QFile spoolFile;
    PdfOutputFile pdfFile;
    std::unique_ptr<PdfWriter> device;
    CupsOptions options;

    ~Job()
    {
        // The device writes into the file, so it goes before the file does.
        if (device && device->Active())
            device->Abort();
        device.reset();
        spoolFile.close();
    }
};

CupsPrinter::CupsPrinter(std::function<QString()> pdfFolder) : pdfFolder_(std::move(pdfFolder)) {}

CupsPrinter::~CupsPrinter() = default;

QString CupsPrinter::PdfPrinterName() { return u"PDF"_s; }

void CupsPrinter::Fail(const QString &message)
{
    lastError_ = message;
    throw PlatformError(message.toStdString());
}

QString CupsPrinter::ServerError()
{
    ReadList();
    return serverError_;
}

QString CupsPrinter::ServerAddress() { return QString::fromUtf8(Cups().server()); }

void CupsPrinter::ReadList()
{
    if (listRead_)
        return;
    queues_.clear();
    cups_dest_t *dests = nullptr;
    const int count = Cups().getDests2(CUPS_HTTP_DEFAULT, &dests);
    // No queues because the server could not be asked is not the same as a
    // server without queues: only the latter makes "PDF" the default.
    const ipp_status_t status = Cups().lastError();
    serverDown_ = count == 0 && status > IPP_STATUS_OK_EVENTS_COMPLETE
                  && status != IPP_STATUS_ERROR_NOT_FOUND;
    serverError_ = serverDown_ ? QString::fromUtf8(Cups().lastErrorString()) : QString();
    for (int i = 0; i < count; ++i) {
        Queue queue;
        queue.name = QString::fromUtf8(dests[i].name);
        if (dests[i].instance)
            queue.name += u'/' + QString::fromUtf8(dests[i].instance);
        queue.isDefault = dests[i].is_default != 0;
        queues_.push_back(queue);
    }
    Cups().freeDests(count, dests);
    listRead_ = true;
}

QStringList CupsPrinter::QueueNames() const
{
    QStringList names;
    names.reserve(qsizetype(queues_.size()) + 1);
    for (const Queue &queue : queues_)
        names << queue.name;
    return names;
}

QStringList CupsPrinter::Printers()
{
    ReadList();
    QStringList names = QueueNames();
    names << PdfPrinterName();
    return names;
}

int CupsPrinter::DefaultIndex()
{
    ReadList();
    for (std::size_t i = 0; i < queues_.size(); ++i) {
        if (queues_[i].isDefault)
            return int(i);
    }
    return int(queues_.size());
}

bool CupsPrinter::ResolveChoice(QString *queue)
{
    if (choice_ == Choice::Default && serverDown_) {
        // The default printer is unknown while the server is away; it is
        // looked up again once the list is read anew.
        queue->clear();
        return true;
    }
    if (choice_ == Choice::Default) {
        const int index = DefaultIndex();
        if (index < int(queues_.size())) {
            choice_ = Choice::Queue;
            chosenQueue_ = queues_[std::size_t(index)].name;
        } else {
            choice_ = Choice::Builtin;
        }
    }
    if (choice_ == Choice::Builtin)
        return false;
    *queue = chosenQueue_;
    return true;
}

int CupsPrinter::PrinterIndex()
{
    ReadList();
    QString queue;
    if (!ResolveChoice(&queue))
        return int(queues_.size());
    return IndexOfPrinter(QueueNames(), queue);
}

void CupsPrinter::SetPrinterIndex(int index)
{
    if (job_)
        Fail(u"Počas tlače sa tlačiareň nedá zmeniť."_s);
    ReadList();
    if (index == -1 && serverDown_) {
        choice_ = Choice::Default;
        chosenQueue_.clear();
        geometry_.reset();
        return;
    }
    if (index == -1)
        index = DefaultIndex();
    if (index < 0 || index > int(queues_.size()))
        Fail(u"Tlačiareň číslo %1 neexistuje."_s.arg(index));
    if (index == int(queues_.size())) {
        choice_ = Choice::Builtin;
        chosenQueue_.clear();
    } else {
        choice_ = Choice::Queue;
        chosenQueue_ = queues_[std::size_t(index)].name;
    }
    geometry_.reset();
}

void CupsPrinter::SelectPdfPrinter()
{
    if (job_)
        Fail(u"Počas tlače sa tlačiareň nedá zmeniť."_s);
    choice_ = Choice::Builtin;
    chosenQueue_.clear();
    geometry_.reset();
}

void CupsPrinter::Refresh()
{
    listRead_ = false;
    queues_.clear();
    geometry_.reset();
}

QString CupsPrinter::PrinterName()
{
    // A job to the built-in printer asks the print server nothing.
    if (choice_ == Choice::Builtin)
        return PdfPrinterName();
    ReadList();
    QString queue;
    return ResolveChoice(&queue) ? queue : PdfPrinterName();
}

bool CupsPrinter::IsPdfPrinter()
{
    if (choice_ == Choice::Builtin)
        return true;
    ReadList();
    QString queue;
    return !ResolveChoice(&queue);
}

void CupsPrinter::SetTitle(const QString &title) { title_ = title; }

QString CupsPrinter::Title() const { return title_; }

void CupsPrinter::SetPdfOutput(const QString &fileName) { pdfOutput_ = fileName; }

QString CupsPrinter::PdfFolderForJob() const
{
    if (pdfFolder_)
        return pdfFolder_();
    return QDir(ProgramFolder()).filePath(u"pdf"_s);
}

bool CupsPrinter::SetupAppliesToCurrent()
{
    if (!setup_)
        return false;
    QString queue;
    if (!ResolveChoice(&queue))
        return setup_->builtin;
    return !setup_->builtin && setup_->printer == queue;
}

CupsPrinter::Geometry CupsPrinter::CurrentGeometry()
{
    if (geometry_)
        return *geometry_;
    // The built-in printer needs nothing from the server.
    if (choice_ != Choice::Builtin)
        ReadList();
    Geometry geometry;
    QString queue;
    if (ResolveChoice(&queue)) {
        geometry = QueueGeometry(queue);
    } else {
        geometry.dpi = kDefaultDpi;
        geometry.layout = BuiltinLayout();
    }
    if (SetupAppliesToCurrent() && setup_->hasLayout)
        geometry.layout = setup_->layout;
    geometry.layout = WithPrintableArea(geometry.layout);
    geometry_ = std::make_unique<Geometry>(geometry);
    return geometry;
}

void CupsPrinter::BeginDoc()
{
    if (job_)
        Fail(u"Tlačový dokument je už otvorený."_s);
    lastError_.clear();
    const Geometry geometry = CurrentGeometry();
    auto job = std::make_unique<Job>();
    QString queue;
    job->builtin = !ResolveChoice(&queue);
    job->queue = queue;
    if (!job->builtin && queue.isEmpty())
        // The server's address tells the user more than the error text of the
        // failed connection ("Bad file descriptor").
        Fail(u"Tlačový server %1 nie je dostupný, predvolená tlačiareň sa nedá zistiť."_s.arg(
            ServerAddress()));

    QIODevice *output = nullptr;
    QString error;
    if (job->builtin) {
        const bool toFile = !pdfOutput_.isEmpty();
        const QString folder = toFile ? QFileInfo(pdfOutput_).absolutePath() : PdfFolderForJob();
        if (!job->pdfFile.Open(folder, !toFile, &error))
            Fail(error);
        output = job->pdfFile.Device();
    } else {
        job->spoolDir = std::make_unique<QTemporaryDir>(SpoolFolderTemplate());
        if (!job->spoolDir->isValid())
            Fail(u"Dočasný priečinok pre tlač sa nedá vytvoriť: %1"_s.arg(
                job->spoolDir->errorString()));
        // The file name is what CUPS shows as the document name.
        job->spoolFile.setFileName(job->spoolDir->filePath(PdfNameFor(title_)));
        if (!job->spoolFile.open(QIODevice::WriteOnly))
            Fail(
                u"Dočasný súbor pre tlač sa nedá vytvoriť: %1"_s.arg(job->spoolFile.errorString()));
        output = &job->spoolFile;
        if (SetupAppliesToCurrent())
            job->options = setup_->options;
    }

    job->device = std::make_unique<PdfWriter>(output, geometry.dpi, geometry.layout);
    job->device->SetTitle(title_);
    job->device->SetCreator(u"Velotyp"_s);
    if (!job->device->Begin())
        Fail(u"Tlačový dokument sa nedá začať: %1"_s.arg(job->device->ErrorString()));
    job_ = std::move(job);
}

void CupsPrinter::NewPage()
{
    if (!job_)
        Fail(u"Nie je otvorený žiadny tlačový dokument."_s);
    job_->device->NewPage();
}

void CupsPrinter::EndDoc()
{
    if (!job_)
        Fail(u"Nie je otvorený žiadny tlačový dokument."_s);
    // Whatever happens from here, the document is closed.
    const std::unique_ptr<Job> job = std::move(job_);
    lastJobId_ = 0;
    lastPdfFile_.clear();
    if (!job->device->End())
        Fail(u"Tlačový dokument sa nepodarilo dokončiť: %1"_s.arg(job->device->ErrorString()));
    if (job->builtin)
        EndPdfJob(*job);
    else
        EndQueueJob(*job);
}

void CupsPrinter::EndPdfJob(Job &job)
{
    QString error;
    if (!pdfOutput_.isEmpty()) {
        if (!job.pdfFile.PublishAs(pdfOutput_, &error))
            Fail(error);
        lastPdfFile_ = pdfOutput_;
        return;
    }
    const QString path = job.pdfFile.PublishBeside(PdfNameFor(title_), &error);
    if (path.isEmpty())
        Fail(error);
    lastPdfFile_ = path;
}

void CupsPrinter::EndQueueJob(Job &job)
{
    QFile &spool = job.spoolFile;
    const bool written = spool.flush() && spool.error() == QFileDevice::NoError;
    const QString spoolError = spool.errorString();
    spool.close();
    if (!written)
        Fail(u"Dočasný súbor pre tlač sa nepodarilo zapísať: %1"_s.arg(spoolError));

    const auto [queue, instance] = SplitInstance(job.queue);
    // The options the queue's lpoptions give it, as lp sends them; then the
    // setup dialog's, which take precedence.
    cups_option_t *options = nullptr;
    int count = 0;
    {
        NamedDest dest(job.queue);
        if (dest.get()) {
            for (int i = 0; i < dest.get()->num_options; ++i)
                count = Cups().addOption(dest.get()->options[i].name, dest.get()->options[i].value,
                                         count, &options);
        }
    }
    for (const auto &[name, value] : job.options)
        count = Cups().addOption(name.c_str(), value.c_str(), count, &options);
    count = Cups().addOption("document-format", "application/pdf", count, &options);

    const QByteArray path = QFile::encodeName(spool.fileName());
    const int jobId = Cups().printFile2(CUPS_HTTP_DEFAULT, queue.constData(), path.constData(),
                                        JobName(title_).constData(), count, options);
    Cups().freeOptions(count, options);
    if (jobId <= 0) {
        Fail(u"Tlačiareň %1 neprijala úlohu: %2"_s.arg(
            Quoted(job.queue), QString::fromUtf8(Cups().lastErrorString())));
    }
    lastJobId_ = jobId;
}

void CupsPrinter::Abort() { job_.reset(); }

bool CupsPrinter::Printing() const { return job_ != nullptr; }

Canvas &CupsPrinter::GetCanvas()
{
    if (!job_)
        Fail(u"Nie je otvorený žiadny tlačový dokument."_s);
    return job_->device->GetCanvas();
}

int CupsPrinter::PageHeight()
{
    if (job_)
        return job_->device->PageHeight();
    const Geometry geometry = CurrentGeometry();
    return geometry.layout.PrintableAreaPixels(geometry.dpi).height();
}

int CupsPrinter::PageWidth()
{
    if (job_)
        return job_->device->PageWidth();
    const Geometry geometry = CurrentGeometry();
    return geometry.layout.PrintableAreaPixels(geometry.dpi).width();
}
