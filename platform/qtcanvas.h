#pragma once

// The canvas over QPainter: text, fonts, metrics and bitmaps on any paint
// device (a QImage for the settings preview, a QPdfWriter for the PDF printer,
// a QPrinter for a print queue).
//
// Drawing a whole document to a PDF file:
//
//     PdfCanvasDevice pdf(u"/tmp/out.pdf"_s, 1200);   // A4, no margins
//     if (!pdf.Begin()) { ... pdf.ErrorString() ... }
//     Canvas &canvas = pdf.GetCanvas();                // PixelsPerInch() == 1200
//     ... draw a sheet, pdf.NewPage(), draw the next ...
//     if (!pdf.End()) { ... }                          // the file appears only now
//
// Drawing on a printer: begin a QPainter on the QPrinter and wrap it in a
// PainterCanvas with the printer's logicalDpiX()/logicalDpiY().

#include "platform/canvas.h"

#include <QImage>
#include <QPageLayout>
#include <QString>

#include <functional>
#include <memory>
#include <string_view>

class QIODevice;
class QPainter;
class QPdfWriter;
class QSaveFile;

class FontCache;     // the fonts a canvas and its bitmaps have formed so far
struct ResolvedFont; // a Font formed at one pixel size, with its glyph table and metrics

// How the bitmaps a canvas creates keep what is drawn on them.
enum class BitmapKind {
    Recorded, // the drawing is recorded and replayed through a scaling transform: sharp at
              // any resolution and small in a PDF; pixels land exactly as a raster's would
    Raster,   // a bitmap image at the bitmap's size, stretched as pixels
};

// A Canvas over a QPainter. The painter is borrowed and must stay active on its
// device while the canvas draws. Text is code page 852, one byte per character
// cell, painted opaque: black glyphs on a white cell.
class PainterCanvas : public Canvas {
public:
    // dpiX, dpiY: the device's dots per inch across and down. Fonts are formed at
    // dpiY, and bitmaps are Recorded ones unless SetBitmapKind says otherwise.
    PainterCanvas(QPainter &painter, int dpiX, int dpiY);
    ~PainterCanvas() override;
    PainterCanvas(const PainterCanvas &) = delete;
    PainterCanvas &operator=(const PainterCanvas &) = delete;

    void SetFont(const Font &font) override;
    int PixelsPerInch() const override { return dpiY_; }
    TextMetrics GetTextMetrics() override;
    QSize TextExtent(std::string_view cp852) override;
    void TextOut(int x, int y, std::string_view cp852) override;
    void StretchDraw(const QRect &rect, const Bitmap &bitmap) override;
    std::unique_ptr<Bitmap> CreateBitmap() override;

    void SetBitmapKind(BitmapKind kind) { bitmapKind_ = kind; }
    BitmapKind GetBitmapKind() const { return bitmapKind_; }
    // Changes the resolution fonts assigned from now on are formed at.
    void SetResolution(int dpiX, int dpiY);

private:
    friend class ImageBitmap;
    // activate: called before drawing; false means there is nothing to draw on.
    PainterCanvas(QPainter &painter, int dpiX, int dpiY, std::shared_ptr<FontCache> fonts,
                  std::function<bool()> activate);
    const ResolvedFont &Current();

    QPainter &painter_;
    int dpiX_;
    int dpiY_;
    std::shared_ptr<FontCache> fonts_;
    std::function<bool()> activate_;
    BitmapKind bitmapKind_ = BitmapKind::Recorded;
    Font font_;
    int pixelSize_ = 0; // font_'s em height at the resolution it was assigned at
    std::shared_ptr<const ResolvedFont> resolved_; // made on first use
};

// A resizable white image with a canvas on it, at a given resolution (the
// screen's for the settings preview). A resize keeps what is drawn and fills
// new area white. Also the Raster kind of bitmap.
class ImageBitmap : public Bitmap {
public:
    explicit ImageBitmap(int dpi = 96);
    ~ImageBitmap() override;

    void SetSize(int width, int height) override;
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    void SetPixelsPerInch(int dpi) override;
    Canvas &GetCanvas() override;

    // What is drawn so far (RGB32, white where nothing is drawn). A copy taken
    // from it does not change with later drawing.
    const QImage &Image() const;

private:
    friend class PainterCanvas;
    ImageBitmap(int dpi, std::shared_ptr<FontCache> fonts);
    bool Activate();
    void Finish() const;

    QImage image_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<PainterCanvas> canvas_;
};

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
    PdfCanvasDevice(const PdfCanvasDevice &) = delete;
    PdfCanvasDevice &operator=(const PdfCanvasDevice &) = delete;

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
