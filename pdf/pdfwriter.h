#pragma once

// A PDF document drawn through a PdfCanvas and written by Velotyp itself: the
// pages go to the device as each is finished, the fonts, cut down to the
// glyphs used, at the end. Written to a file, the document is complete or
// absent: it is written aside and renamed into place by End().
//
//     PdfWriter pdf(device, 600, layout);
//     if (!pdf.Begin()) { ... pdf.ErrorString() ... }
//     ... draw on pdf.GetCanvas(), pdf.NewPage(), draw the next sheet ...
//     if (!pdf.End()) { ... }

#include "platform/pagelayout.h"

#include <QString>

#include <memory>

class Canvas;
class PdfCanvas;
class PdfDocument;
class QIODevice;
class QSaveFile;

class PdfWriter {
public:
    // fileName: the PDF to write. dpi: device pixels per inch across and down.
    // layout: page size and margins; the canvas's (0, 0) is the top left of the
    // area inside the margins.
    PdfWriter(const QString &fileName, int dpi, const PageLayout &layout = DefaultLayout());
    // Writes into an open device instead (the caller owns it).
    PdfWriter(QIODevice *device, int dpi, const PageLayout &layout = DefaultLayout());
    ~PdfWriter(); // a document begun and not ended is abandoned
    PdfWriter(const PdfWriter &) = delete;
    PdfWriter &operator=(const PdfWriter &) = delete;

    // A4 portrait without margins.
    static PageLayout DefaultLayout();

    // Title and creator stored in the document; set before Begin().
    void SetTitle(const QString &title);
    // False for a black-only printer: coloured dots are written black. Set
    // before Begin().
    void SetColour(bool colour) { colour_ = colour; }
    void SetCreator(const QString &creator);

    // Starts the document and its first page; false (see ErrorString) when the
    // file cannot be written.
    bool Begin();
    // The page's canvas; valid between Begin() and End()/Abort().
    Canvas &GetCanvas();
    // Ends the page and starts the next; raises PlatformError when the page
    // cannot be written.
    void NewPage();
    // Ends the document; false when it could not be written whole.
    bool End();
    // Drops the document; nothing is written to a file.
    void Abort();
    bool Active() const { return document_ != nullptr; }

    // Size of the area inside the margins, in device pixels.
    int PageWidth() const;
    int PageHeight() const;
    int Resolution() const { return dpi_; }
    QString ErrorString() const { return error_; }

private:
    bool FinishPage();

    std::unique_ptr<QSaveFile> file_;
    QIODevice *device_ = nullptr;
    int dpi_;
    PageLayout layout_;
    QString title_;
    QString creator_;
    bool colour_ = true;
    std::unique_ptr<PdfDocument> document_;
    std::unique_ptr<PdfCanvas> canvas_;
    QByteArray pageStart_; // maps device pixels onto the page
    QString error_;
};
