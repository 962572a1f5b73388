#pragma once

// A PDF document drawn through a PainterCanvas, and the memory tuning that
// keeps Qt's PDF engine fast.
//
// Drawing a whole document to a PDF file:
//
//     PdfCanvasDevice pdf(u"/tmp/out.pdf"_s, 1200);   // A4, no margins
//     if (!pdf.Begin()) { ... pdf.ErrorString() ... }
//     Canvas &canvas = pdf.GetCanvas();                // PixelsPerInch() == 1200
//     ... draw a sheet, pdf.NewPage(), draw the next ...
//     if (!pdf.End()) { ... }                          // the file appears only now

#include "paint/paintercanvas.h"

#include <QPageLayout>
#include <QString>

#include <memory>

class QIODevice;
class QPainter;
class QPdfWriter;
class QSaveFile;

// Qt's PDF engine (also behind QPrinter) builds each page in a buffer of a few
// hundred kilobytes and frees it at the next page; glibc returns such buffers
// to the kernel and faults them in again for every page, a third of the time a
// page takes. This keeps freed memory in the heap instead (process-wide, up to
// 64 MB). PdfCanvasDevice calls it; call it before printing through QPrinter.
void ReusePageBuffers();

// A PDF document drawn through a PainterCanvas: a QPdfWriter at one resolution
// and page layout, its painter and the canvas. Written to a file, the document
// is complete or absent: it is written aside and renamed into place by End().
class PdfCanvasDevice {
public:
    // fileName: the PDF to write. dpi: device pixels per inch across and down.
    // layout: page size and margins; the canvas's (0, 0) is the top left of the
    // area inside the margins.
    PdfCanvasDevice(const QString &fileName, int dpi, const QPageLayout &layout = DefaultLayout());
    // Writes into an open device instead (the caller owns it).
    PdfCanvasDevice(QIODevice *device, int dpi, const QPageLayout &layout = DefaultLayout());
    ~PdfCanvasDevice(); // a document begun and not ended is abandoned
    Q_DISABLE_COPY_MOVE(PdfCanvasDevice)

    // A4 portrait without margins.
    static QPageLayout DefaultLayout();

    // Title and creator stored in the document; set before Begin().
    void SetTitle(const QString &title);
    void SetCreator(const QString &creator);

    // Starts the document and its first page; false (see ErrorString) when the
    // file cannot be written.
    bool Begin();
    // The page's canvas; valid between Begin() and End()/Abort().
    PainterCanvas &GetCanvas();
    // Ends the page and starts the next.
    void NewPage();
    // Ends the document; false when it could not be written whole.
    bool End();
    // Drops the document; nothing is written to a file.
    void Abort();
    bool Active() const;

    // Size of the area inside the margins, in device pixels.
    int PageWidth() const;
    int PageHeight() const;
    int Resolution() const { return dpi_; }
    QString ErrorString() const { return error_; }

private:
    std::unique_ptr<QSaveFile> file_;
    QIODevice *device_ = nullptr;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<PainterCanvas> canvas_;
    int dpi_;
    QString error_;
};
