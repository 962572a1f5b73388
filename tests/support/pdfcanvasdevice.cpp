/*
 * Wraps a QPdfWriter with a QPainter and a PainterCanvas. Begin opens the file, when one is owned,
 * and starts painting. GetCanvas and NewPage throw unless a painter exists. End or Abort tear down
 * the canvas before the painter. Built from a file name, output goes through a QSaveFile that End
 * commits and failures cancel; with a caller's device, nothing is committed or cancelled.
 * ReusePageBuffers raises glibc's mmap and trim thresholds once per process.
 */
#include "pdfcanvasdevice.h"

#include "platform/platformerror.h"

#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <mutex>

void ReusePageBuffers()
{
#ifdef __GLIBC__
    static std::once_flag once;
    // call_once sets the thresholds a single time however many documents begin, including from
    // several threads. 32 << 20 is 32 MiB and 64 << 20 is 64 MiB.
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20); // the largest glibc accepts
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
    });
#endif
}

// PdfCanvasDevice

PdfCanvasDevice::PdfCanvasDevice(const QString &fileName, int dpi, const QPageLayout &layout)
    : file_(std::make_unique<QSaveFile>(fileName)), device_(file_.get()), dpi_(dpi)
{
    // device_ already points at file_ here, because file_ is declared, and so initialised, before
    // device_.
    writer_ = std::make_unique<QPdfWriter>(device_);
    writer_->setResolution(dpi);
    writer_->setPageLayout(layout);
}

PdfCanvasDevice::PdfCanvasDevice(QIODevice *device, int dpi, const QPageLayout &layout)
    : device_(device), dpi_(dpi)
{
    writer_ = std::make_unique<QPdfWriter>(device_);
    writer_->setResolution(dpi);
    writer_->setPageLayout(layout);
}

PdfCanvasDevice::~PdfCanvasDevice()
{
    if (Active())
        Abort();
}

QPageLayout PdfCanvasDevice::DefaultLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

void PdfCanvasDevice::SetTitle(const QString &title) { writer_->setTitle(title); }

void PdfCanvasDevice::SetCreator(const QString &creator) { writer_->setCreator(creator); }

bool PdfCanvasDevice::Begin()
{
    if (Active()) {
        error_ = QStringLiteral("The document is already begun.");
        return false;
    }
    error_.clear();
    ReusePageBuffers();
    // The file is opened only at Begin, so constructing a device touches no file.
    if (file_ && !file_->open(QIODevice::WriteOnly)) {
        error_ = file_->errorString();
        return false;
    }
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(writer_.get())) {
        error_ = QStringLiteral("The PDF document could not be started.");
        painter_.reset();
        // Cancelling discards the partly written file, so no incomplete PDF takes the target name.
        if (file_)
            file_->cancelWriting();
        return false;
    }
    canvas_ = std::make_unique<PainterCanvas>(*painter_, dpi_, dpi_);
    return true;
}

PainterCanvas &PdfCanvasDevice::GetCanvas()
{
    if (!canvas_)
        throw PlatformError("PDF: no document is begun");
    return *canvas_;
}

void PdfCanvasDevice::NewPage()
{
    if (!Active())
        throw PlatformError("PDF: no document is begun");
    writer_->newPage();
}

bool PdfCanvasDevice::End()
{
    if (!Active()) {
        error_ = QStringLiteral("No document is begun.");
        return false;
    }
    // The canvas draws through the painter, so it is dropped before the painter ends.
    canvas_.reset();
    const bool ended = painter_->end();
    painter_.reset();
    if (!ended) {
        error_ = QStringLiteral("The PDF document could not be finished.");
        if (file_)
            file_->cancelWriting();
        return false;
    }
    if (file_) {
        // Committing moves the finished file into place; only now does it appear under fileName.
        if (!file_->commit()) {
            error_ = file_->errorString();
            return false;
        }
    }
    return true;
}

void PdfCanvasDevice::Abort()
{
    if (!Active())
        return;
    canvas_.reset();
    // The result of end() is ignored because the document is being dropped anyway.
    painter_->end();
    painter_.reset();
    if (file_)
        file_->cancelWriting();
}

bool PdfCanvasDevice::Active() const { return painter_ != nullptr; }

int PdfCanvasDevice::PageWidth() const
{
    // The paint rect is the page inside the margins, converted to pixels at the device resolution.
    return writer_->pageLayout().paintRectPixels(dpi_).width();
}

int PdfCanvasDevice::PageHeight() const
{
    return writer_->pageLayout().paintRectPixels(dpi_).height();
}
