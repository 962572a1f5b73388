/*
 * Drives one PDF from start to finish: a PdfDocument writes the objects and a PdfCanvas collects
 * each page's content. Begin opens the save file when there is one, starts the document, makes the
 * canvas and builds pageStart_, the transform that places device pixels on the page. NewPage and
 * End pass each page's content to the document through FinishPage, which restarts the canvas with
 * that same transform. The writer is active exactly while document_ is set. End and Abort drop
 * both the canvas and the document, and a named file is committed only when every step wrote.
 */
#include "pdf/pdfwriter.h"

#include "pdf/pdfcanvas.h"
#include "pdf/pdfdocument.h"
#include "platform/platformerror.h"

#include <QSaveFile>

// file_ owns the save file and device_ points into it, so the rest of the writer writes only
// through device_ whichever constructor was used.
PdfWriter::PdfWriter(const QString &fileName, int dpi, const PageLayout &layout)
    : file_(std::make_unique<QSaveFile>(fileName)), device_(file_.get()), dpi_(dpi), layout_(layout)
{
}

PdfWriter::PdfWriter(QIODevice *device, int dpi, const PageLayout &layout)
    : device_(device), dpi_(dpi), layout_(layout)
{
}

PdfWriter::~PdfWriter()
{
    if (Active())
        Abort();
}

PageLayout PdfWriter::DefaultLayout() { return PageLayout(); }

void PdfWriter::SetTitle(const QString &title) { title_ = title; }

void PdfWriter::SetCreator(const QString &creator) { creator_ = creator; }

bool PdfWriter::Begin()
{
    if (Active()) {
        error_ = QStringLiteral("The document is already begun.");
        return false;
    }
    error_.clear();
    if (file_ && !file_->open(QIODevice::WriteOnly)) {
        error_ = file_->errorString();
        return false;
    }
    // Title and creator are copied here, so setting them after Begin has no effect on this
    // document.
    document_ = std::make_unique<PdfDocument>(device_);
    document_->SetTitle(title_);
    document_->SetCreator(creator_);
    // On failure document_ is reset so that Active() is false again, and a named file is cancelled
    // so nothing replaces it.
    if (!document_->Begin()) {
        error_ = document_->ErrorString();
        document_.reset();
        if (file_)
            file_->cancelWriting();
        return false;
    }
    canvas_ = std::make_unique<PdfCanvas>(*document_, dpi_, dpi_);
    canvas_->SetColour(colour_);

    // Device pixels with y downward from the top left of the printable area,
    // as the canvas draws, onto the page's points.
    const QSize paper = layout_.Sheet();
    const QRectF paint = layout_.PrintableArea();
    // The cm matrix scales pixels to points and flips y, with its origin at the printable area's
    // top left. At 600 dpi the scale is 0.12; with a sheet 842 high and a printable top of 20,
    // device y 100 lands at 842 - 20 - 12 = 810.
    const double scale = 72.0 / dpi_;
    pageStart_.clear();
    AppendNumber(pageStart_, scale);
    pageStart_ += " 0 0 ";
    AppendNumber(pageStart_, -scale);
    pageStart_ += ' ';
    AppendNumber(pageStart_, paint.left());
    pageStart_ += ' ';
    AppendNumber(pageStart_, paper.height() - paint.top());
    pageStart_ += " cm\n";
    canvas_->StartContent(pageStart_);
    return true;
}

Canvas &PdfWriter::GetCanvas()
{
    if (!canvas_)
        throw PlatformError("PDF: no document is begun");
    return *canvas_;
}

bool PdfWriter::FinishPage()
{
    const QSize paper = layout_.Sheet();
    // A turned sheet's state is closed before the page takes its content.
    canvas_->TurnPage(PageTurn::Upright, QSize());
    // The page box is the whole sheet, not the printable area. On success the next page's content
    // starts with the same transform; on failure the content is not restarted and error_ holds the
    // reason.
    if (document_->AddPage(canvas_->Content(), QRectF(0, 0, paper.width(), paper.height()))) {
        canvas_->StartContent(pageStart_);
        return true;
    }
    error_ = document_->ErrorString();
    return false;
}

void PdfWriter::NewPage()
{
    if (!Active())
        throw PlatformError("PDF: no document is begun");
    // The document stays active after a failed page, so the caller must still call End or Abort.
    if (!FinishPage())
        throw PlatformError("PDF: " + error_.toStdString());
}

bool PdfWriter::End()
{
    if (!Active()) {
        error_ = QStringLiteral("No document is begun.");
        return false;
    }
    // End always adds the current page, even if nothing was drawn on it since Begin or the last
    // NewPage.
    bool ok = FinishPage();
    if (ok && !document_->End()) {
        error_ = document_->ErrorString();
        ok = false;
    }
    // Both are dropped whether or not writing succeeded, so afterwards the writer is inactive and
    // Begin can start again.
    canvas_.reset();
    document_.reset();
    if (!ok) {
        if (file_)
            file_->cancelWriting();
        return false;
    }
    // Only the commit replaces the named file. A caller's device gets nothing further here.
    if (file_ && !file_->commit()) {
        error_ = file_->errorString();
        return false;
    }
    return true;
}

void PdfWriter::Abort()
{
    if (!Active())
        return;
    canvas_.reset();
    document_.reset();
    if (file_)
        file_->cancelWriting();
}

int PdfWriter::PageWidth() const { return layout_.PrintableAreaPixels(dpi_).width(); }

int PdfWriter::PageHeight() const { return layout_.PrintableAreaPixels(dpi_).height(); }
