#pragma once

// The canvas over QPainter: text, fonts, metrics and bitmaps on any paint
// device (a QImage for the settings preview, a QPdfWriter for the PDF printer,
// a QPrinter for a print queue), and the image bitmap of the preview.
//
// Drawing on a printer: begin a QPainter on the QPrinter and wrap it in a
// PainterCanvas with the printer's logicalDpiX()/logicalDpiY().

#include "paint/qtfonts.h"
#include "pdf/fonts/glyphs.h"
#include "platform/canvas.h"

#include <QImage>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class QPainter;

// How the bitmaps a canvas creates keep what is drawn on them.
enum class BitmapKind {
    Recorded, // the drawing is recorded and replayed through a scaling transform: sharp at
              // any resolution and small in a PDF; pixels land exactly as a raster's would
    Raster,   // a bitmap image at the bitmap's size, stretched as pixels; ink only on
              // images, opaque in a PDF
};

// A Canvas over a QPainter. The painter is borrowed and must stay active on its
// device while the canvas draws. Text is code page 852, one byte per character
// cell; text and stretched bitmaps leave only their black ink.
class PainterCanvas : public Canvas {
public:
    // dpiX, dpiY: the device's dots per inch across and down. Fonts are formed at
    // dpiY, and bitmaps are Recorded ones unless SetBitmapKind says otherwise.
    PainterCanvas(QPainter &painter, int dpiX, int dpiY);
    ~PainterCanvas() override;
    Q_DISABLE_COPY_MOVE(PainterCanvas)

    void SetFont(const Font &font) override;
    int PixelsPerInch() const override { return font_.DpiY(); }
    TextMetrics GetTextMetrics() override;
    QSize TextExtent(std::string_view cp852) override;
    void TextOut(int x, int y, std::string_view cp852) override;
    void StretchDraw(const QRect &rect, const Bitmap &bitmap) override;
    void DrawDots(const QRect &rect, const DotImage &image) override;
    std::unique_ptr<Bitmap> CreateBitmap() override;
    void TurnPage(PageTurn turn, QSize printable) override;

    // False for a black-only printer: dots of every ink are drawn black.
    void SetColour(bool colour) { colour_ = colour; }
    void SetBitmapKind(BitmapKind kind) { bitmapKind_ = kind; }
    BitmapKind GetBitmapKind() const { return bitmapKind_; }
    // Changes the resolution fonts assigned from now on are formed at.
    void SetResolution(int dpiX, int dpiY);

private:
    friend class ImageBitmap;
    // activate: called before drawing; false means there is nothing to draw on.
    PainterCanvas(QPainter &painter, int dpiX, int dpiY, std::shared_ptr<FontCache> fonts,
                  std::function<bool()> activate);

    QPainter &painter_;
    CanvasFont font_;
    QtFaces faces_;
    std::function<bool()> activate_;
    BitmapKind bitmapKind_ = BitmapKind::Recorded;
    bool colour_ = true;
    // The painter's transform before the page was turned; set while turned.
    std::optional<QTransform> unturned_;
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
    // Whether its canvas draws dots in their inks (see PainterCanvas).
    void SetColour(bool colour);
    // Paints the image scaled into rect: on a raster as grey ink, so that what
    // lies below shows through its white; on a printer or PDF as a 1-bit image.
    void Paint(QPainter &painter, const QRect &rect) const;
    // Paints the image where sink offers a painter (see Paint), else hands its
    // dark pixels to sink as dots.
    void Replay(BitmapSink &sink, const QRect &rect) const override;
    std::shared_ptr<const Bitmap> Snapshot() const override;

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
