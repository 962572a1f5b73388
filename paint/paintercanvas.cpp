#include "paint/paintercanvas.h"

#include "paint/dots.h"
#include "paint/qtfonts.h"
#include "pdf/recordedbitmap.h"
#include "platform/platformerror.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <string>
#include <utility>

namespace {

// A 1-bit copy of an image whose colour table is {black, white}: the only
// form Qt's PDF engine keeps at one bit per pixel.
QImage BlackOnWhite(const QImage &image)
{
    QImage mono = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    if (mono.colorCount() == 2 && mono.color(0) == qRgb(0, 0, 0)
        && mono.color(1) == qRgb(255, 255, 255))
        return mono;
    const bool blackFirst = qGray(mono.color(0)) < qGray(mono.color(1));
    if (!blackFirst)
        mono.invertPixels();
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    return mono;
}

// The ink of a grey drawing on white as black of the same darkness: where the
// drawing is white, what lies below shows through.
QImage InkOnly(const QImage &image)
{
    QImage ink(image.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        auto *to = reinterpret_cast<QRgb *>(ink.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            to[x] = qRgba(0, 0, 0, 255 - qGray(from[x]));
    }
    return ink;
}

// Replayed drawing painted through a QPainter.
class PainterSink : public BitmapSink {
public:
    PainterSink(QPainter &painter, QtFaces &faces, bool colour)
        : painter_(painter), faces_(faces), colour_(colour)
    {
    }

    void Enter(const QRect &target, const QSize &size) override
    {
        ++depth_;
        painter_.save();
        painter_.setClipRect(target, Qt::IntersectClip);
        painter_.translate(target.topLeft());
        painter_.scale(qreal(target.width()) / size.width(),
                       qreal(target.height()) / size.height());
    }
    void Leave() override
    {
        --depth_;
        painter_.restore();
    }
    void PushClip(const QRect &rect) override
    {
        painter_.save();
        painter_.setClipRect(rect, Qt::IntersectClip);
    }
    void PopClip() override { painter_.restore(); }
    void Text(const ResolvedFont &font, int x, int y, std::string_view cp852, int width,
              bool underline) override
    {
        PaintText(painter_, faces_, font, x, y, cp852);
        if (underline)
            PaintUnderline(painter_, font, x, y, width);
    }
    void Dots(const QRect &target, const DotImage &image) override
    {
        PaintDots(painter_, target, image, colour_);
    }

    // Inside a stretched bitmap a raster bitmap comes as its dots, as it
    // always did; only at the top does it paint its own pixels.
    QPainter *Painter() override { return depth_ == 0 ? &painter_ : nullptr; }

private:
    QPainter &painter_;
    QtFaces &faces_;
    bool colour_;
    int depth_ = 0;
};

// The dark pixels of an image as dots: below the middle grey, as a threshold
// conversion to one bit per pixel decides.
DotImage DarkDots(const QImage &image)
{
    const QImage mono = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // The colour table says which bit value is dark.
    const bool oneIsDark = qGray(mono.color(1)) < qGray(mono.color(0));
    DotImage dots;
    dots.width = mono.width();
    dots.height = mono.height();
    const int stride = dots.Stride();
    dots.bits.resize(std::size_t(stride) * std::size_t(dots.height));
    // Bits past the last dot of a row stay clear.
    const auto lastByte = static_cast<uint8_t>(0xff << ((8 - dots.width % 8) % 8));
    for (int y = 0; y < dots.height; ++y) {
        const uchar *from = mono.constScanLine(y);
        uint8_t *to = dots.bits.data() + std::size_t(y) * std::size_t(stride);
        for (int i = 0; i < stride; ++i)
            to[i] = oneIsDark ? from[i] : static_cast<uint8_t>(~from[i]);
        to[stride - 1] &= lastByte;
    }
    return dots;
}

} // namespace

// PainterCanvas

PainterCanvas::PainterCanvas(QPainter &painter, int dpiX, int dpiY)
    : PainterCanvas(painter, dpiX, dpiY, std::make_shared<FontCache>(FormWithQt), {})
{
}

PainterCanvas::PainterCanvas(QPainter &painter, int dpiX, int dpiY,
                             std::shared_ptr<FontCache> fonts, std::function<bool()> activate)
    : painter_(painter), font_(std::move(fonts), dpiX, dpiY), activate_(std::move(activate))
{
}

PainterCanvas::~PainterCanvas() = default;

void PainterCanvas::SetResolution(int dpiX, int dpiY) { font_.SetResolution(dpiX, dpiY); }

void PainterCanvas::SetFont(const Font &font) { font_.Assign(font); }

TextMetrics PainterCanvas::GetTextMetrics() { return font_.Metrics(); }

QSize PainterCanvas::TextExtent(std::string_view cp852) { return font_.Extent(cp852); }

void PainterCanvas::TextOut(int x, int y, std::string_view cp852)
{
    if (cp852.empty())
        return;
    const ResolvedFont &f = font_.Current();
    if (activate_ && !activate_())
        return;
    PaintText(painter_, faces_, f, x, y, cp852);
    if (font_.Requested().underline)
        PaintUnderline(painter_, f, x, y, f.Width(cp852));
}

void PainterCanvas::StretchDraw(const QRect &rect, const Bitmap &bitmap)
{
    if (rect.isEmpty() || bitmap.Width() <= 0 || bitmap.Height() <= 0)
        return;
    if (activate_ && !activate_())
        return;
    // Each kind of bitmap draws itself through the sink: a raster one paints
    // its pixels, a recorded one replays its drawing.
    PainterSink sink(painter_, faces_, colour_);
    bitmap.Replay(sink, rect);
}

void PainterCanvas::DrawDots(const QRect &rect, const DotImage &image)
{
    if (rect.isEmpty() || image.width <= 0 || image.height <= 0)
        return;
    if (activate_ && !activate_())
        return;
    PaintDots(painter_, rect, image, colour_);
}

std::unique_ptr<Bitmap> PainterCanvas::CreateBitmap()
{
    const int dpi = std::min(font_.DpiX(), font_.DpiY());
    if (bitmapKind_ == BitmapKind::Raster)
        return std::unique_ptr<Bitmap>(new ImageBitmap(dpi, font_.Cache()));
    return CreateRecordedBitmap(font_.Cache(), dpi);
}

// ImageBitmap

ImageBitmap::ImageBitmap(int dpi) : ImageBitmap(dpi, std::make_shared<FontCache>(FormWithQt)) {}

ImageBitmap::ImageBitmap(int dpi, std::shared_ptr<FontCache> fonts)
    : painter_(std::make_unique<QPainter>())
{
    canvas_.reset(
        new PainterCanvas(*painter_, dpi, dpi, std::move(fonts), [this] { return Activate(); }));
}

ImageBitmap::~ImageBitmap() { Finish(); }

bool ImageBitmap::Activate()
{
    if (image_.isNull())
        return false;
    if (!painter_->isActive())
        return painter_->begin(&image_);
    return true;
}

void ImageBitmap::Finish() const
{
    if (painter_->isActive())
        painter_->end();
}

const QImage &ImageBitmap::Image() const
{
    // Ending the painter lets a copy of the image detach from later drawing.
    Finish();
    return image_;
}

void ImageBitmap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == image_.width() && height == image_.height())
        return;
    Finish();
    if (width == 0 || height == 0) {
        image_ = QImage();
        return;
    }
    QImage next(width, height, QImage::Format_RGB32);
    if (next.isNull())
        throw PlatformError("Bitmap: not enough memory for " + std::to_string(width) + " x "
                            + std::to_string(height) + " pixels");
    next.fill(Qt::white);
    const int rows = std::min(height, image_.height());
    const int bytes = std::min(width, image_.width()) * 4;
    for (int row = 0; row < rows; ++row)
        std::copy_n(image_.constScanLine(row), bytes, next.scanLine(row));
    image_ = std::move(next);
}

void ImageBitmap::SetPixelsPerInch(int dpi) { canvas_->SetResolution(dpi, dpi); }

Canvas &ImageBitmap::GetCanvas() { return *canvas_; }

void ImageBitmap::SetColour(bool colour) { canvas_->SetColour(colour); }

void ImageBitmap::Paint(QPainter &painter, const QRect &rect) const
{
    if (rect.isEmpty() || image_.isNull())
        return;
    const QPaintEngine *engine = painter.paintEngine();
    if (engine && engine->type() == QPaintEngine::Raster) {
        painter.drawImage(rect, InkOnly(Image()));
    } else {
        // Without the hint Qt stores the image as JPEG. Here the bitmap's
        // white is still painted; the engine's own bitmaps are Recorded ones.
        painter.setRenderHint(QPainter::LosslessImageRendering);
        painter.drawImage(rect, BlackOnWhite(Image()));
    }
}

void ImageBitmap::Replay(BitmapSink &sink, const QRect &rect) const
{
    if (rect.isEmpty() || image_.isNull())
        return;
    if (QPainter *painter = sink.Painter()) {
        Paint(*painter, rect);
        return;
    }
    sink.Dots(rect, DarkDots(Image()));
}

std::shared_ptr<const Bitmap> ImageBitmap::Snapshot() const
{
    std::shared_ptr<ImageBitmap> copy(
        new ImageBitmap(canvas_->PixelsPerInch(), canvas_->font_.Cache()));
    copy->image_ = Image().copy();
    return copy;
}

void PainterCanvas::TurnPage(PageTurn turn, QSize printable)
{
    if (unturned_)
        painter_.setTransform(*std::exchange(unturned_, std::nullopt));
    if (turn == PageTurn::Upright)
        return;
    unturned_ = painter_.transform();
    const TurnMatrix m = MatrixOf(turn, printable);
    painter_.setTransform(QTransform(m.a, m.b, m.c, m.d, m.e, m.f) * *unturned_);
}
