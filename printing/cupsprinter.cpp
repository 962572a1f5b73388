#include "printing/cupsprinter.h"

#include "pdf/pdfwriter.h"
#include "platform/leftovers.h"
#include "platform/platformerror.h"
#include "printing/cupslibrary.h"
#include "printing/pdfoutputfile.h"
#include "printing/quoted.h"

#include <QFile>
#include <QRect>
#include <QSizeF>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDefaultDpi = 600;
// IPP names (the job name) hold at most 255 bytes; the server refuses longer.
constexpr qsizetype kJobNameBytes = 255;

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

// Why the server refused a job, in the user's words: the server's own text is
// English and names IPP terms. Reasons without words of their own keep the
// server's text; a queue the server no longer lists is gone, whatever the
// server said about it.
QString RefusalReason(ipp_status_t status, const QString &serverText, bool queueListed)
{
    if (!queueListed && status != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
        status = IPP_STATUS_ERROR_NOT_FOUND;
    switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return u"tlačiareň neprijíma úlohy (na serveri je zastavené prijímanie)"_s;
    case IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED:
        return u"tlačiareň je na serveri vypnutá"_s;
    case IPP_STATUS_ERROR_NOT_FOUND:
        return u"tlačiareň na tlačovom serveri neexistuje"_s;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return u"tlačový server nie je dostupný"_s;
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        return u"tlačiareň vyžaduje prihlásenie"_s;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
        return u"tlač na túto tlačiareň nie je dovolená"_s;
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
        return u"tlačiareň nepozná formát úlohy"_s;
    case IPP_STATUS_ERROR_TOO_MANY_JOBS:
        return u"tlačiareň má priveľa úloh"_s;
    default:
        return serverText;
    }
}

// The value of one of a destination's options; null when it has none.
const char *DestOption(const cups_dest_t &dest, std::string_view name)
{
    for (int i = 0; i < dest.num_options; ++i)
        if (name == dest.options[i].name)
            return dest.options[i].value;
    return nullptr;
}

// Whether a queue says it prints black only: its driver makes it a
// black-and-white printer and not a colour one. A raw queue has no driver
// to say so (the server calls it black and white all the same): what it is
// sent goes to the printer unchanged, colours included.
bool BlackOnly(const cups_dest_t &dest)
{
    const char *model = DestOption(dest, "printer-make-and-model");
    const char *typeText = DestOption(dest, "printer-type");
    if (!typeText || (model && std::string_view(model) == "Local Raw Printer"))
        return false;
    char *end = nullptr;
    const unsigned long type = std::strtoul(typeText, &end, 10);
    if (end == typeText)
        return false;
    return (type & CUPS_PRINTER_BW) != 0 && (type & CUPS_PRINTER_COLOR) == 0;
}

// The job option CUPS names a tray by.
constexpr char kMediaSource[] = "media-source";

// Whether a job option the print file chose goes with its job. A tray is
// named only to a queue that has it: a printer without it would take the
// job from wherever it likes, or refuse it. Copies and sides go to every
// queue, which handles them itself where the printer cannot.
bool FileOptionFits(cups_dest_t *dest, const std::string &name, const std::string &value)
{
    if (name != kMediaSource)
        return true;
    if (!dest)
        return false;
    cups_dinfo_t *info = Cups().copyDestInfo(CUPS_HTTP_DEFAULT, dest);
    if (!info)
        return false;
    const bool fits =
        Cups().checkDestSupported(CUPS_HTTP_DEFAULT, dest, info, name.c_str(), value.c_str()) != 0;
    Cups().freeDestInfo(info);
    return fits;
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
PrinterGeometry QueueGeometry(const QString &name)
{
    // A4 upright where the queue says nothing.
    PrinterGeometry geometry;
    geometry.dpi = kDefaultDpi;
    NamedDest dest(name);
    if (!dest.get())
        return geometry;
    geometry.colour = !BlackOnly(*dest.get());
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
            down = int(std::lround(down * 2.54));
        if (down > 0)
            geometry.dpi = down;
    }
    Cups().freeDestInfo(info);
    return geometry;
}

} // namespace

// One job on a queue: the PDF being drawn into a private spool file.
class CupsPrinter::Job {
public:
    QString queue;
    std::unique_ptr<QTemporaryDir> spoolDir;
    QFile spoolFile;
    std::unique_ptr<PdfWriter> device;
    CupsOptions options;
    CupsOptions fileOptions; // what the print file asked for

    ~Job()
    {
        // The device writes into the file, so it goes before the file does.
        if (device && device->Active())
            device->Abort();
        device.reset();
        spoolFile.close();
    }
};

CupsPrinter::CupsPrinter() = default;

CupsPrinter::~CupsPrinter() = default;

void CupsPrinter::Fail(const QString &message) { throw PlatformError(message.toStdString()); }

bool CupsPrinter::ServerDown()
{
    ReadList();
    return serverDown_;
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

QStringList CupsPrinter::Printers()
{
    ReadList();
    QStringList names;
    names.reserve(qsizetype(queues_.size()));
    for (const Queue &queue : queues_)
        names << queue.name;
    return names;
}

QString CupsPrinter::DefaultQueue()
{
    ReadList();
    for (const Queue &queue : queues_) {
        if (queue.isDefault)
            return queue.name;
    }
    return {};
}

QString CupsPrinter::CurrentQueue()
{
    if (!chosenQueue_.isEmpty())
        return chosenQueue_;
    return DefaultQueue();
}

int CupsPrinter::PrinterIndex()
{
    const QString queue = CurrentQueue();
    if (queue.isEmpty())
        return -1;
    return IndexOfPrinter(Printers(), queue);
}

void CupsPrinter::SetPrinterIndex(int index)
{
    if (job_)
        Fail(u"Počas tlače sa tlačiareň nedá zmeniť."_s);
    ReadList();
    if (index < -1 || index >= int(queues_.size()))
        Fail(u"Tlačiareň číslo %1 neexistuje."_s.arg(index));
    chosenQueue_ = index == -1 ? QString() : queues_[std::size_t(index)].name;
    geometry_.reset();
}

void CupsPrinter::ChooseQueue(const QString &name)
{
    if (job_)
        Fail(u"Počas tlače sa tlačiareň nedá zmeniť."_s);
    chosenQueue_ = name;
    geometry_.reset();
}

void CupsPrinter::Refresh()
{
    listRead_ = false;
    queues_.clear();
    geometry_.reset();
}

void CupsPrinter::SetTitle(const QString &title) { title_ = title; }

QString CupsPrinter::Title() const { return title_; }

void CupsPrinter::SetChoices(const QString &queue, const PrinterChoices &choices)
{
    choices_[queue] = choices;
    geometry_.reset();
}

const PrinterChoices *CupsPrinter::ChoicesFor(const QString &queue) const
{
    const auto found = choices_.find(queue);
    return found == choices_.end() ? nullptr : &found->second;
}

PrinterGeometry CupsPrinter::Geometry()
{
    if (geometry_)
        return *geometry_;
    const QString queue = CurrentQueue();
    PrinterGeometry geometry = QueueGeometry(queue);
    if (const PrinterChoices *choices = ChoicesFor(queue); choices && choices->hasLayout)
        geometry.layout = choices->layout;
    geometry.layout = WithPrintableArea(geometry.layout);
    geometry_ = std::make_unique<PrinterGeometry>(geometry);
    return geometry;
}

void CupsPrinter::BeginDoc()
{
    if (job_)
        Fail(u"Tlačový dokument je už otvorený."_s);
    const PrinterGeometry geometry = Geometry();
    std::unique_ptr<Job> job = SpoolJob();
    job->device = std::make_unique<PdfWriter>(&job->spoolFile, geometry.dpi, geometry.layout);
    job->device->SetTitle(title_);
    job->device->SetColour(geometry.colour);
    job->device->SetCreator(u"Velotyp"_s);
    if (!job->device->Begin())
        Fail(u"Tlačový dokument sa nedá začať: %1"_s.arg(job->device->ErrorString()));
    job_ = std::move(job);
}

void CupsPrinter::SendDocument(const QByteArray &bytes, const QString &format)
{
    if (job_)
        Fail(u"Tlačový dokument je už otvorený."_s);
    std::unique_ptr<Job> job = SpoolJob();
    lastJobId_ = 0;
    if (job->spoolFile.write(bytes) != bytes.size())
        Fail(u"Dočasný súbor pre tlač sa nepodarilo zapísať: %1"_s.arg(
            job->spoolFile.errorString()));
    SendJob(*job, format.toLatin1());
}

std::unique_ptr<CupsPrinter::Job> CupsPrinter::SpoolJob()
{
    auto job = std::make_unique<Job>();
    job->queue = CurrentQueue();
    if (job->queue.isEmpty() && ServerDown())
        Fail(u"Tlačový server %1 nie je dostupný, predvolená tlačiareň sa nedá zistiť."_s.arg(
            ServerAddress()));
    if (job->queue.isEmpty())
        Fail(u"Tlačový server nemá predvolenú tlačiareň."_s);

    job->spoolDir = std::make_unique<QTemporaryDir>(SpoolFolderTemplate());
    if (!job->spoolDir->isValid())
        Fail(
            u"Dočasný priečinok pre tlač sa nedá vytvoriť: %1"_s.arg(job->spoolDir->errorString()));
    // The file name is what CUPS shows as the document name.
    job->spoolFile.setFileName(job->spoolDir->filePath(PdfNameFor(title_)));
    if (!job->spoolFile.open(QIODevice::WriteOnly))
        Fail(u"Dočasný súbor pre tlač sa nedá vytvoriť: %1"_s.arg(job->spoolFile.errorString()));
    if (const PrinterChoices *choices = ChoicesFor(job->queue))
        job->options = choices->options;
    return job;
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
    if (!job->device->End())
        Fail(u"Tlačový dokument sa nepodarilo dokončiť: %1"_s.arg(job->device->ErrorString()));
    SendJob(*job, "application/pdf");
}

void CupsPrinter::SendJob(Job &job, const QByteArray &format)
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
        for (const auto &[name, value] : job.fileOptions)
            if (FileOptionFits(dest.get(), name, value))
                count = Cups().addOption(name.c_str(), value.c_str(), count, &options);
    }
    for (const auto &[name, value] : job.options)
        count = Cups().addOption(name.c_str(), value.c_str(), count, &options);
    count = Cups().addOption("document-format", format.constData(), count, &options);
    if (const std::string mark = std::exchange(mark_, {}); !mark.empty())
        count = Cups().addOption(kJobMarkAttribute, mark.c_str(), count, &options);

    const QByteArray path = QFile::encodeName(spool.fileName());
    const int jobId = Cups().printFile2(CUPS_HTTP_DEFAULT, queue.constData(), path.constData(),
                                        JobName(title_).constData(), count, options);
    Cups().freeOptions(count, options);
    if (jobId <= 0) {
        // Read before the look-up below asks the server again.
        const ipp_status_t status = Cups().lastError();
        const QString serverText = QString::fromUtf8(Cups().lastErrorString());
        Fail(u"Tlačiareň %1 neprijala úlohu: %2"_s.arg(
            Quoted(job.queue), RefusalReason(status, serverText, NamedDest(job.queue).get())));
    }
    lastJobId_ = jobId;
}

void CupsPrinter::Abort() { job_.reset(); }

void CupsPrinter::SetJobOption(const std::string &name, const std::string &value)
{
    if (!job_)
        return;
    for (auto &[had, was] : job_->fileOptions) {
        if (had == name) {
            was = value;
            return;
        }
    }
    job_->fileOptions.emplace_back(name, value);
}

bool CupsPrinter::Printing() const { return job_ != nullptr; }

bool CupsPrinter::PrintsColour() { return Geometry().colour; }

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
    const PrinterGeometry geometry = Geometry();
    return geometry.layout.PrintableAreaPixels(geometry.dpi).height();
}

int CupsPrinter::PageWidth()
{
    if (job_)
        return job_->device->PageWidth();
    const PrinterGeometry geometry = Geometry();
    return geometry.layout.PrintableAreaPixels(geometry.dpi).width();
}
