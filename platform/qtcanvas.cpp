/*
 * Draws code page 852 text and stretched bitmaps through a QPainter, for PDF pages and in-memory
 * images. Fonts are formed once per pixel size in a FontCache that a canvas shares with the
 * bitmaps it creates, and each byte maps to a raw glyph or, lacking one, to QFont text.
 * PainterCanvas paints at once. A RecordedBitmap keeps ops that PaintBitmap, or a nested Picture
 * op, replays scaled into a target, while an ImageBitmap paints into a QImage, beginning its
 * painter lazily. PdfCanvasDevice holds the QPdfWriter, painter and canvas between Begin and End
 * or Abort.
 */
#include "platform/qtcanvas.h"

#include "platform/cp852.h"
#include "platform/platformerror.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QSaveFile>
#include <QVarLengthArray>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

// A Font formed at one em height in pixels: the glyph and advance of every
// code page 852 byte, and the metrics. Bytes the face has no glyph for are
// drawn as text through QFont, which falls back to another face.
struct ResolvedFont {
    QFont font;
    QRawFont raw;
    TextMetrics metrics; // without the device's resolution
    // Glyph index in raw for each byte; left 0 for a fallback byte, which is never drawn from this
    // table.
    std::array<quint32, 256> glyph{};
    std::array<qreal, 256> advance{};
    // Bytes drawn in a second pass through font, at the same measured positions.
    std::array<bool, 256> fallback{};
    std::array<bool, 256> inkless{}; // a space: the white cell is all there is to draw
    bool anyFallback = false;
    qreal underlinePosition = 0; // below the baseline
    // Kept at least one pixel, so an underline never vanishes.
    qreal lineThickness = 1;

    // Sums the advances as reals and rounds once: ten bytes of advance 7.4 measure 74, not the 70
    // that rounding each byte would give.
    int Width(std::string_view cp852) const
    {
        qreal width = 0;
        for (char c : cp852)
            width += advance[static_cast<unsigned char>(c)];
        return qRound(width);
    }
};

namespace {

// Em height in pixels of a font of so many points, rounded to the nearest
// pixel as the classic MulDiv(points, dpi, 72) does.
int PixelSizeFor(int points, int dpi)
{
    // 12 points at 300 dpi gives 3600, (3600 + 36) / 72 = 50 pixels; 10 points at 96 dpi gives
    // 960, (960 + 36) / 72 = 13. The clamp keeps the result from 1 to 2^20, so a zero size still
    // forms a font.
    const long long product = std::llabs(static_cast<long long>(points) * dpi);
    return static_cast<int>(std::clamp<long long>((product + 36) / 72, 1, 1 << 20));
}

std::shared_ptr<const ResolvedFont> Resolve(const Font &request, int pixelSize)
{
    auto r = std::make_shared<ResolvedFont>();
    QFont font(QString::fromStdString(request.name));
    // A pixel size, not points, so every metric read below is already in device pixels.
    font.setPixelSize(pixelSize);
    font.setBold(request.bold);
    font.setItalic(request.italic);
    // Underline is drawn under the whole cell run by the canvas itself.
    font.setUnderline(false);
    r->font = font;
    r->raw = QRawFont::fromFont(font);

    const QFontMetrics fm(font);
    TextMetrics &m = r->metrics;
    m.tmAscent = fm.ascent();
    m.tmDescent = fm.descent();
    m.tmHeight = m.tmAscent + m.tmDescent;
    // The part of the cell above the em; 0 when ascent plus descent is smaller than the em.
    m.tmInternalLeading = std::max(0, m.tmHeight - pixelSize);
    m.tmExternalLeading = std::max(0, fm.leading());
    m.tmAveCharWidth = fm.averageCharWidth();
    m.tmMaxCharWidth = fm.maxWidth();

    const QFontMetricsF fallbackMetrics(font);
    for (int byte = 0; byte < 256; ++byte) {
        const QChar ch(Cp852ToUnicode(static_cast<unsigned char>(byte)));
        quint32 glyph = 0;
        int count = 1;
        // Glyph 0 is the face's missing glyph, so such a byte, or one that does not give exactly
        // one glyph, falls back and is measured through QFontMetricsF instead.
        if (r->raw.isValid() && r->raw.glyphIndexesForChars(&ch, 1, &glyph, &count) && count == 1
            && glyph != 0) {
            QPointF advance;
            r->raw.advancesForGlyphIndexes(&glyph, &advance, 1);
            r->glyph[byte] = glyph;
            r->advance[byte] = advance.x();
            // An empty bounding box marks a space; PaintText then only fills its cell and moves
            // on.
            r->inkless[byte] = r->raw.boundingRect(glyph).isEmpty();
        } else {
            r->fallback[byte] = true;
            r->anyFallback = true;
            r->advance[byte] = fallbackMetrics.horizontalAdvance(ch);
        }
    }
    // Underline placement comes from the raw face when there is one, else from QFontMetrics.
    if (r->raw.isValid()) {
        r->underlinePosition = r->raw.underlinePosition();
        r->lineThickness = std::max<qreal>(r->raw.lineThickness(), 1.0);
    } else {
        r->underlinePosition = fm.underlinePos();
        r->lineThickness = std::max(fm.lineWidth(), 1);
    }
    return r;
}

} // namespace

// Forming a font asks fontconfig and reads the face, so each distinct font is
// formed once per canvas and shared with the canvas's bitmaps.
class FontCache {
public:
    std::shared_ptr<const ResolvedFont> Get(const Font &font, int pixelSize)
    {
        // A linear search keyed on the Font and its pixel size; the same font at another
        // resolution is a separate entry.
        for (const Entry &e : entries_) {
            if (e.pixelSize == pixelSize && e.font == font)
                return e.resolved;
        }
        // At 32 entries the first one inserted is dropped. Canvases and recorded ops that still
        // hold its shared pointer keep it alive.
        if (entries_.size() >= kLimit)
            entries_.erase(entries_.begin());
        entries_.push_back({font, pixelSize, Resolve(font, pixelSize)});
        return entries_.back().resolved;
    }

private:
    static constexpr std::size_t kLimit = 32;
    struct Entry {
        Font font;
        int pixelSize;
        std::shared_ptr<const ResolvedFont> resolved;
    };
    std::vector<Entry> entries_;
};

namespace {

// Cells are filled white and the glyphs drawn black on them; (x, y) is the top
// left of the first cell. width is the run's measured width.
void PaintText(QPainter &painter, const ResolvedFont &f, qreal x, qreal y, std::string_view cp852,
               int width)
{
    if (cp852.empty())
        return;
    const TextMetrics &m = f.metrics;
    // The white box is the run's measured width by the cell height, so the text replaces whatever
    // was drawn under it.
    painter.fillRect(QRectF(x, y, width, m.tmHeight), Qt::white);
    const qreal baseline = y + m.tmAscent;

    QVarLengthArray<quint32, 128> glyphs;
    QVarLengthArray<QPointF, 128> positions;
    glyphs.reserve(qsizetype(cp852.size()));
    positions.reserve(qsizetype(cp852.size()));
    qreal pen = x;
    for (char c : cp852) {
        const auto byte = static_cast<unsigned char>(c);
        if (!f.fallback[byte] && !f.inkless[byte]) {
            glyphs.append(f.glyph[byte]);
            positions.append(QPointF(pen, baseline));
        }
        // The pen advances for every byte, skipped or not, so glyphs after a space or a fallback
        // byte land where TextExtent measured them.
        pen += f.advance[byte];
    }
    painter.setPen(Qt::black);
    if (!glyphs.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(f.raw);
        run.setRawData(glyphs.constData(), positions.constData(), int(glyphs.size()));
        // The positions are already absolute, so the run is drawn from the origin.
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    if (f.anyFallback) {
        painter.setFont(f.font);
        pen = x;
        for (char c : cp852) {
            const auto byte = static_cast<unsigned char>(c);
            if (f.fallback[byte])
                painter.drawText(QPointF(pen, baseline), QString(QChar(Cp852ToUnicode(byte))));
            pen += f.advance[byte];
        }
    }
}

void PaintUnderline(QPainter &painter, const ResolvedFont &f, qreal x, qreal y, int width)
{
    // The line's centre lies underlinePosition below the baseline: ascent 40, position 4 and
    // thickness 2 give a bar from y + 43 to y + 45.
    painter.fillRect(QRectF(x, y + f.metrics.tmAscent + f.underlinePosition - f.lineThickness / 2,
                            width, f.lineThickness),
                     Qt::black);
}

// What was drawn on a recorded bitmap, to be replayed onto any painter.
struct Recording {
    struct Op {
        enum Kind { Text, Picture, Image } kind = Text;
        QRect clip; // the bitmap's area when drawn, narrowed by later shrinking
        // Text
        QPoint pos;
        std::string bytes;
        std::shared_ptr<const ResolvedFont> font;
        bool underline = false;
        int width = 0;
        // Picture, Image: a stretched bitmap
        QRect target;
        // A nested bitmap's recording, copied when it was drawn and shared by every replay.
        std::shared_ptr<const Recording> picture;
        QSize pictureSize;
        QImage image;
    };
    std::vector<Op> ops;
};

class RecordedBitmap;

void PaintBitmap(QPainter &painter, const QRect &rect, const Bitmap &bitmap);

void Replay(QPainter &painter, const Recording &recording, const QRect &bounds)
{
    for (const Recording::Op &op : recording.ops) {
        // An op drawn while the bitmap had its present size needs no clip; a narrowed one is
        // clipped, and one narrowed to nothing is skipped.
        const bool clipped = op.clip != bounds;
        if (clipped) {
            if (op.clip.isEmpty())
                continue;
            painter.save();
            painter.setClipRect(op.clip, Qt::IntersectClip);
        }
        switch (op.kind) {
        case Recording::Op::Text:
            PaintText(painter, *op.font, op.pos.x(), op.pos.y(), op.bytes, op.width);
            if (op.underline)
                PaintUnderline(painter, *op.font, op.pos.x(), op.pos.y(), op.width);
            break;
        case Recording::Op::Picture:
            // Clips to the target, whitens it and scales the nested picture onto it: a 100 x 50
            // picture in a 200 x 100 target is replayed at twice the size, recursively with its
            // own bounds.
            if (!op.target.isEmpty() && !op.pictureSize.isEmpty()) {
                painter.save();
                painter.setClipRect(op.target, Qt::IntersectClip);
                painter.fillRect(op.target, Qt::white);
                painter.translate(op.target.topLeft());
                painter.scale(qreal(op.target.width()) / op.pictureSize.width(),
                              qreal(op.target.height()) / op.pictureSize.height());
                Replay(painter, *op.picture, QRect(QPoint(0, 0), op.pictureSize));
                painter.restore();
            }
            break;
        case Recording::Op::Image:
            painter.drawImage(op.target, op.image);
            break;
        }
        if (clipped)
            painter.restore();
    }
}

// The canvas of a recorded bitmap: measures like a canvas at the bitmap's
// resolution and records what is drawn.
class RecordCanvas : public Canvas {
public:
    RecordCanvas(std::shared_ptr<FontCache> fonts, int dpi, Recording &recording, const QSize &size)
        : fonts_(std::move(fonts)), dpi_(dpi), recording_(recording), size_(size)
    {
    }

    void SetFont(const Font &font) override
    {
        const int pixelSize = PixelSizeFor(font.size, dpi_);
        // Resolution is put off until Current(); only a change of font or of its pixel size drops
        // the formed one.
        if (resolved_ && font == font_ && pixelSize == pixelSize_)
            return;
        font_ = font;
        pixelSize_ = pixelSize;
        resolved_.reset();
    }
    int PixelsPerInch() const override { return dpi_; }
    TextMetrics GetTextMetrics() override
    {
        TextMetrics m = Current().metrics;
        // The aspect fields carry the canvas's resolution, not the font's.
        m.tmDigitizedAspectX = dpi_;
        m.tmDigitizedAspectY = dpi_;
        return m;
    }
    QSize TextExtent(std::string_view cp852) override
    {
        const ResolvedFont &f = Current();
        return QSize(f.Width(cp852), f.metrics.tmHeight);
    }
    void TextOut(int x, int y, std::string_view cp852) override
    {
        if (cp852.empty())
            return;
        // Makes sure resolved_ is set before the op stores it.
        Current();
        Recording::Op op;
        op.kind = Recording::Op::Text;
        // The clip starts as the whole bitmap at drawing time; a later SetSize can only narrow it.
        op.clip = QRect(QPoint(0, 0), size_);
        op.pos = QPoint(x, y);
        op.bytes.assign(cp852);
        // The op holds the formed font itself, so cache eviction does not affect replay.
        op.font = resolved_;
        op.underline = font_.underline;
        op.width = resolved_->Width(cp852);
        recording_.ops.push_back(std::move(op));
    }
    void StretchDraw(const QRect &rect, const Bitmap &bitmap) override;
    std::unique_ptr<Bitmap> CreateBitmap() override;

    void SetResolution(int dpi) { dpi_ = dpi; }
    void SetSize(const QSize &size) { size_ = size; }

private:
    // Forms the font on first need; pixelSize_ 0 means SetFont was never called, so the default
    // Font is sized at the current resolution.
    const ResolvedFont &Current()
    {
        if (!resolved_) {
            if (pixelSize_ == 0)
                pixelSize_ = PixelSizeFor(font_.size, dpi_);
            resolved_ = fonts_->Get(font_, pixelSize_);
        }
        return *resolved_;
    }

    std::shared_ptr<FontCache> fonts_;
    int dpi_;
    Recording &recording_;
    QSize size_;
    Font font_;
    int pixelSize_ = 0;
    std::shared_ptr<const ResolvedFont> resolved_;
};

// A bitmap that keeps its drawing as a recording. Stretched, the recording is
// replayed through a scaling transform clipped to the target, which gives the
// sheet a rasterised bitmap would, with sharp glyphs and a fraction of the size.
class RecordedBitmap : public Bitmap {
public:
    RecordedBitmap(std::shared_ptr<FontCache> fonts, int dpi)
        : canvas_(std::move(fonts), dpi, recording_, QSize(0, 0))
    {
    }

    void SetSize(int width, int height) override
    {
        // Negative sizes become 0, and a bitmap of size 0 is skipped by every StretchDraw.
        const QSize size(std::max(width, 0), std::max(height, 0));
        // Drawing cut off by a smaller size stays cut off when the bitmap grows
        // again; what grows in is white.
        const QRect area(QPoint(0, 0), size);
        for (Recording::Op &op : recording_.ops)
            op.clip = op.clip.intersected(area);
        size_ = size;
        canvas_.SetSize(size);
    }
    int Width() const override { return size_.width(); }
    int Height() const override { return size_.height(); }
    void SetPixelsPerInch(int dpi) override { canvas_.SetResolution(dpi); }
    Canvas &GetCanvas() override { return canvas_; }

    const Recording &Recorded() const { return recording_; }
    QSize Size() const { return size_; }

private:
    // Declared before canvas_, so the recording exists when the canvas is handed a reference to
    // it.
    Recording recording_;
    QSize size_{0, 0};
    RecordCanvas canvas_;
};

// A 1-bit copy of an image whose colour table is {black, white}: the only
// form Qt's PDF engine keeps at one bit per pixel.
QImage BlackOnWhite(const QImage &image)
{
    // Threshold dithering gives pure black or white per pixel; the colour table it yields is
    // checked next.
    QImage mono = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    if (mono.colorCount() == 2 && mono.color(0) == qRgb(0, 0, 0)
        && mono.color(1) == qRgb(255, 255, 255))
        return mono;
    // When the lighter colour is entry 0, inverting the bits and then setting {black, white}
    // leaves every pixel looking as before, with black at index 0.
    const bool blackFirst = qGray(mono.color(0)) < qGray(mono.color(1));
    if (!blackFirst)
        mono.invertPixels();
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    return mono;
}

void PaintBitmap(QPainter &painter, const QRect &rect, const Bitmap &bitmap)
{
    if (rect.isEmpty() || bitmap.Width() <= 0 || bitmap.Height() <= 0)
        return;
    // A recorded bitmap is replayed in place: one of 200 x 100 stretched into 400 x 300 is scaled
    // 2 across and 3 down, clipped to the target over a white fill.
    if (const auto *recorded = dynamic_cast<const RecordedBitmap *>(&bitmap)) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.fillRect(rect, Qt::white);
        painter.translate(rect.topLeft());
        painter.scale(qreal(rect.width()) / recorded->Width(),
                      qreal(rect.height()) / recorded->Height());
        Replay(painter, recorded->Recorded(), QRect(QPoint(0, 0), recorded->Size()));
        painter.restore();
        return;
    }
    if (const auto *image = dynamic_cast<const ImageBitmap *>(&bitmap)) {
        const QPaintEngine *engine = painter.paintEngine();
        // An image target takes the colour image as it is; any other engine, such as the PDF one,
        // gets the 1-bit copy.
        if (engine && engine->type() == QPaintEngine::Raster) {
            painter.drawImage(rect, image->Image());
        } else {
            // Without the hint Qt stores the image as JPEG.
            painter.setRenderHint(QPainter::LosslessImageRendering);
            painter.drawImage(rect, BlackOnWhite(image->Image()));
        }
        return;
    }
    // Only bitmaps created by these canvases can be drawn.
    throw PlatformError("StretchDraw: the bitmap was not made by a Qt canvas");
}

void RecordCanvas::StretchDraw(const QRect &rect, const Bitmap &bitmap)
{
    if (rect.isEmpty() || bitmap.Width() <= 0 || bitmap.Height() <= 0)
        return;
    Recording::Op op;
    op.clip = QRect(QPoint(0, 0), size_);
    op.target = rect;
    if (const auto *recorded = dynamic_cast<const RecordedBitmap *>(&bitmap)) {
        op.kind = Recording::Op::Picture;
        // The nested recording is copied now, so drawing on that bitmap afterwards does not change
        // this op.
        op.picture = std::make_shared<const Recording>(recorded->Recorded());
        op.pictureSize = recorded->Size();
    } else if (const auto *image = dynamic_cast<const ImageBitmap *>(&bitmap)) {
        op.kind = Recording::Op::Image;
        // A deep copy, detached from the source bitmap's later drawing.
        op.image = image->Image().copy();
    } else {
        throw PlatformError("StretchDraw: the bitmap was not made by a Qt canvas");
    }
    recording_.ops.push_back(std::move(op));
}

std::unique_ptr<Bitmap> RecordCanvas::CreateBitmap()
{
    // New bitmaps share this canvas's font cache and resolution.
    return std::make_unique<RecordedBitmap>(fonts_, dpi_);
}

} // namespace

// PainterCanvas

PainterCanvas::PainterCanvas(QPainter &painter, int dpiX, int dpiY)
    : PainterCanvas(painter, dpiX, dpiY, std::make_shared<FontCache>(), {})
{
}

// activate is asked before each draw and a false answer skips it; an empty function always draws.
// Fonts are only shared when the caller passes the same cache.
PainterCanvas::PainterCanvas(QPainter &painter, int dpiX, int dpiY,
                             std::shared_ptr<FontCache> fonts, std::function<bool()> activate)
    : painter_(painter), dpiX_(dpiX), dpiY_(dpiY), fonts_(std::move(fonts)),
      activate_(std::move(activate))
{
}

PainterCanvas::~PainterCanvas() = default;

void PainterCanvas::SetResolution(int dpiX, int dpiY)
{
    dpiX_ = dpiX;
    dpiY_ = dpiY;
}

void PainterCanvas::SetFont(const Font &font)
{
    // The vertical resolution sets the font's pixel size.
    const int pixelSize = PixelSizeFor(font.size, dpiY_);
    if (resolved_ && font == font_ && pixelSize == pixelSize_)
        return;
    font_ = font;
    pixelSize_ = pixelSize;
    resolved_.reset();
}

const ResolvedFont &PainterCanvas::Current()
{
    if (!resolved_) {
        if (pixelSize_ == 0)
            pixelSize_ = PixelSizeFor(font_.size, dpiY_);
        resolved_ = fonts_->Get(font_, pixelSize_);
    }
    return *resolved_;
}

TextMetrics PainterCanvas::GetTextMetrics()
{
    TextMetrics m = Current().metrics;
    m.tmDigitizedAspectX = dpiX_;
    m.tmDigitizedAspectY = dpiY_;
    return m;
}

QSize PainterCanvas::TextExtent(std::string_view cp852)
{
    const ResolvedFont &f = Current();
    return QSize(f.Width(cp852), f.metrics.tmHeight);
}

void PainterCanvas::TextOut(int x, int y, std::string_view cp852)
{
    if (cp852.empty())
        return;
    const ResolvedFont &f = Current();
    // A refused activation, such as an ImageBitmap of size 0, drops the drawing without error.
    if (activate_ && !activate_())
        return;
    const int width = f.Width(cp852);
    PaintText(painter_, f, x, y, cp852, width);
    if (font_.underline)
        PaintUnderline(painter_, f, x, y, width);
}

void PainterCanvas::StretchDraw(const QRect &rect, const Bitmap &bitmap)
{
    if (rect.isEmpty() || bitmap.Width() <= 0 || bitmap.Height() <= 0)
        return;
    if (activate_ && !activate_())
        return;
    PaintBitmap(painter_, rect, bitmap);
}

std::unique_ptr<Bitmap> PainterCanvas::CreateBitmap()
{
    // Bitmaps take the smaller of the two resolutions; the raster kind paints pixels, any other
    // kind records.
    const int dpi = std::min(dpiX_, dpiY_);
    if (bitmapKind_ == BitmapKind::Raster)
        return std::unique_ptr<Bitmap>(new ImageBitmap(dpi, fonts_));
    return std::make_unique<RecordedBitmap>(fonts_, dpi);
}

// ImageBitmap

ImageBitmap::ImageBitmap(int dpi) : ImageBitmap(dpi, std::make_shared<FontCache>()) {}

ImageBitmap::ImageBitmap(int dpi, std::shared_ptr<FontCache> fonts)
    : painter_(std::make_unique<QPainter>())
{
    // The canvas draws through painter_, which Activate begins on image_ only when something is
    // drawn.
    canvas_.reset(
        new PainterCanvas(*painter_, dpi, dpi, std::move(fonts), [this] { return Activate(); }));
}

// Ends a painter still drawing on image_ before both are destroyed.
ImageBitmap::~ImageBitmap() { Finish(); }

bool ImageBitmap::Activate()
{
    // A null image, from size 0, refuses drawing.
    if (image_.isNull())
        return false;
    // The painter is begun on first draw after SetSize or Image() ended it.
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
    // The same size keeps both the image and a running painter.
    if (width == image_.width() && height == image_.height())
        return;
    // The painter paints on image_, so it is ended before image_ is replaced.
    Finish();
    if (width == 0 || height == 0) {
        image_ = QImage();
        return;
    }
    QImage next(width, height, QImage::Format_RGB32);
    // A null image means the pixels could not be allocated.
    if (next.isNull())
        throw PlatformError("Bitmap: not enough memory for " + std::to_string(width) + " x "
                            + std::to_string(height) + " pixels");
    next.fill(Qt::white);
    const int rows = std::min(height, image_.height());
    // Four bytes per RGB32 pixel: 100 x 50 resized to 80 x 60 copies 50 rows of 320 bytes, and the
    // rest stays white.
    const int bytes = std::min(width, image_.width()) * 4;
    for (int row = 0; row < rows; ++row)
        std::copy_n(image_.constScanLine(row), bytes, next.scanLine(row));
    image_ = std::move(next);
}

void ImageBitmap::SetPixelsPerInch(int dpi) { canvas_->SetResolution(dpi, dpi); }

Canvas &ImageBitmap::GetCanvas() { return *canvas_; }

void ReusePageBuffers()
{
#ifdef __GLIBC__
    static std::once_flag once;
    // Once per process: allocations below 32 MiB come from the heap rather than mmap, and up to 64
    // MiB of freed memory is kept instead of returned to the system, so each page's buffers can
    // reuse the last page's.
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
    // The writer writes into the QSaveFile, which replaces fileName only when End commits it.
    writer_ = std::make_unique<QPdfWriter>(device_);
    writer_->setResolution(dpi);
    writer_->setPageLayout(layout);
}

// Writes to the caller's device; with no file_, Begin opens nothing and End commits nothing.
PdfCanvasDevice::PdfCanvasDevice(QIODevice *device, int dpi, const QPageLayout &layout)
    : device_(device), dpi_(dpi)
{
    writer_ = std::make_unique<QPdfWriter>(device_);
    writer_->setResolution(dpi);
    writer_->setPageLayout(layout);
}

PdfCanvasDevice::~PdfCanvasDevice()
{
    // An open document is aborted, so its save file is cancelled rather than left half written.
    if (Active())
        Abort();
}

QPageLayout PdfCanvasDevice::DefaultLayout()
{
    // A4 portrait without margins, so the paint rectangle is the whole sheet.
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
    // Only the save file is opened here; a caller's device must already be open.
    if (file_ && !file_->open(QIODevice::WriteOnly)) {
        error_ = file_->errorString();
        return false;
    }
    painter_ = std::make_unique<QPainter>();
    // On failure the painter is dropped, leaving Active() false, and the save file's partial
    // output is discarded.
    if (!painter_->begin(writer_.get())) {
        error_ = QStringLiteral("The PDF document could not be started.");
        painter_.reset();
        if (file_)
            file_->cancelWriting();
        return false;
    }
    // A fresh canvas, and font cache, for each document, bound to this document's painter.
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
    // Starts the next sheet.
    writer_->newPage();
}

bool PdfCanvasDevice::End()
{
    if (!Active()) {
        error_ = QStringLiteral("No document is begun.");
        return false;
    }
    // The canvas refers to the painter, so it goes first.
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
        // Only a successful commit puts the file under its name; a failed one leaves the error
        // text from QSaveFile.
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
    // The painter's end result is ignored, since the document is being discarded anyway.
    painter_->end();
    painter_.reset();
    if (file_)
        file_->cancelWriting();
}

// A document is open exactly while the painter exists, from a successful Begin until End or Abort.
bool PdfCanvasDevice::Active() const { return painter_ != nullptr; }

int PdfCanvasDevice::PageWidth() const
{
    // The paint rectangle is the page less its margins, converted to pixels at the writer's
    // resolution.
    return writer_->pageLayout().paintRectPixels(dpi_).width();
}

int PdfCanvasDevice::PageHeight() const
{
    // Same conversion as PageWidth, so with DefaultLayout the whole sheet height is printable.
    return writer_->pageLayout().paintRectPixels(dpi_).height();
}
