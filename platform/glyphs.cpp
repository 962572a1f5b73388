/*
 * Forms a requested Font into a table of glyph indexes and advances for every code page 852 byte
 * at one pixel size, and paints text from that table. CanvasFont turns the point size into pixels
 * with the vertical resolution when a font is assigned, and drops its formed table. It fetches
 * that table from the shared FontCache only on first use through Current, Shared, Metrics or
 * Extent. Bytes the raw face has no glyph for are marked as fallback, measured through
 * QFontMetricsF and later drawn as text through QFont. Drawing and measuring both add up the same
 * advances, so painted text and Width agree.
 */
#include "platform/glyphs.h"

#include "platform/cp852.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Em height in pixels of a font of so many points, rounded to the nearest
// pixel as the classic MulDiv(points, dpi, 72) does.
int PixelSizeFor(int points, int dpi)
{
    // llabs keeps a negative size from giving a negative pixel size, and adding 36, half of 72,
    // before dividing rounds to the nearest pixel: 10 points at 96 dpi give (960 + 36) / 72 = 13.
    // The clamp turns a zero size into 1 pixel.
    const long long product = std::llabs(static_cast<long long>(points) * dpi);
    return static_cast<int>(std::clamp<long long>((product + 36) / 72, 1, 1 << 20));
}

// A face whose printable ASCII glyphs all advance alike is fixed-pitch: there
// every byte takes one whole cell of the rounded advance, as the printers the
// print files were made for lay them out. Widths, tab stops and the glyphs'
// positions then follow from one integer, so columns stay on the grid even
// where the face's own advance falls between pixels.
void SetCellsOfFixedPitch(ResolvedFont &r)
{
    constexpr int kFirst = 0x20;
    constexpr int kLast = 0x7e;
    constexpr int kSample = 'x';
    // Every printable byte must have its own glyph and advance within 1/64 pixel of 'x'; one
    // fallback byte or one differing advance leaves the face proportional.
    const qreal pitch = r.advance[kSample];
    for (int byte = kFirst; byte <= kLast; ++byte) {
        if (r.fallback[byte] || std::abs(r.advance[byte] - pitch) > 1.0 / 64)
            return;
    }
    // A pitch of 7.8 gives cells of 8 pixels, and all 256 advances, not only the printable ones,
    // become that cell.
    const int cell = std::max(qRound(pitch), 1);
    r.fixedPitch = true;
    r.metrics.tmAveCharWidth = cell;
    r.advance.fill(cell);
}

std::shared_ptr<const ResolvedFont> Resolve(const Font &request, int pixelSize)
{
    auto r = std::make_shared<ResolvedFont>();
    QFont font(QString::fromStdString(request.name));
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
    // The leading inside the cell is what ascent plus descent exceed the em by, and it is never
    // negative.
    m.tmInternalLeading = std::max(0, m.tmHeight - pixelSize);
    m.tmExternalLeading = std::max(0, fm.leading());
    m.tmAveCharWidth = fm.averageCharWidth();
    m.tmMaxCharWidth = fm.maxWidth();

    const QFontMetricsF fallbackMetrics(font);
    for (int byte = 0; byte < 256; ++byte) {
        const QChar ch(Cp852ToUnicode(static_cast<unsigned char>(byte)));
        quint32 glyph = 0;
        int count = 1;
        // Glyph index 0 is the face's missing glyph, so it counts as absent, like a failed lookup.
        if (r->raw.isValid() && r->raw.glyphIndexesForChars(&ch, 1, &glyph, &count) && count == 1
            && glyph != 0) {
            QPointF advance;
            r->raw.advancesForGlyphIndexes(&glyph, &advance, 1);
            r->glyph[byte] = glyph;
            r->advance[byte] = advance.x();
            // An empty ink box, as for a space, lets PaintText skip the glyph while still
            // advancing past it.
            r->inkless[byte] = r->raw.boundingRect(glyph).isEmpty();
        } else {
            r->fallback[byte] = true;
            r->anyFallback = true;
            // QFont measures the face it would fall back to, so a fallback byte gets that face's
            // advance.
            r->advance[byte] = fallbackMetrics.horizontalAdvance(ch);
        }
    }
    // This must run after the loop, because it reads every advance and fallback flag.
    SetCellsOfFixedPitch(*r);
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

int ResolvedFont::Width(std::string_view cp852) const
{
    qreal width = 0;
    for (char c : cp852)
        width += advance[static_cast<unsigned char>(c)];
    // Rounding once at the end keeps fractions from adding up: three advances of 6.4 give 19,
    // where rounding each one would give 18.
    return qRound(width);
}

std::shared_ptr<const ResolvedFont> FontCache::Get(const Font &font, int pixelSize)
{
    // The search is linear, and a hit does not move its entry, so a full cache drops the earliest
    // formed font, not the least used one. Tables already handed out live on through their shared
    // pointers.
    for (const Entry &e : entries_) {
        if (e.pixelSize == pixelSize && e.font == font)
            return e.resolved;
    }
    if (entries_.size() >= kLimit)
        entries_.erase(entries_.begin());
    entries_.push_back({font, pixelSize, Resolve(font, pixelSize)});
    return entries_.back().resolved;
}

// CanvasFont

CanvasFont::CanvasFont(std::shared_ptr<FontCache> cache, int dpiX, int dpiY)
    : cache_(std::move(cache)), dpiX_(dpiX), dpiY_(dpiY)
{
}

void CanvasFont::Assign(const Font &font)
{
    const int pixelSize = PixelSizeFor(font.size, dpiY_);
    // An equal font at an equal pixel size keeps its formed table; anything else drops the table
    // until it is next used.
    if (resolved_ && font == font_ && pixelSize == pixelSize_)
        return;
    font_ = font;
    pixelSize_ = pixelSize;
    resolved_.reset();
}

void CanvasFont::SetResolution(int dpiX, int dpiY)
{
    // pixelSize_ and resolved_ stay as they are, so the font already assigned keeps its size.
    dpiX_ = dpiX;
    dpiY_ = dpiY;
}

const std::shared_ptr<const ResolvedFont> &CanvasFont::Shared()
{
    if (!resolved_) {
        // pixelSize_ is still 0 only when nothing was assigned, and then the default Font is sized
        // at the current resolution.
        if (pixelSize_ == 0)
            pixelSize_ = PixelSizeFor(font_.size, dpiY_);
        resolved_ = cache_->Get(font_, pixelSize_);
    }
    return resolved_;
}

const ResolvedFont &CanvasFont::Current() { return *Shared(); }

TextMetrics CanvasFont::Metrics()
{
    TextMetrics m = Current().metrics;
    // The cached metrics are shared by canvases of any resolution, so the resolution goes into
    // this copy only.
    m.tmDigitizedAspectX = dpiX_;
    m.tmDigitizedAspectY = dpiY_;
    return m;
}

QSize CanvasFont::Extent(std::string_view cp852)
{
    const ResolvedFont &f = Current();
    return QSize(f.Width(cp852), f.metrics.tmHeight);
}

// Painting

void PaintText(QPainter &painter, const ResolvedFont &f, qreal x, qreal y, std::string_view cp852)
{
    if (cp852.empty())
        return;
    const qreal baseline = y + f.metrics.tmAscent;

    QVarLengthArray<quint32, 128> glyphs;
    QVarLengthArray<QPointF, 128> positions;
    glyphs.reserve(qsizetype(cp852.size()));
    positions.reserve(qsizetype(cp852.size()));
    // Bytes that are inkless or fall back add no glyph but still move the pen, so the glyphs after
    // them stay in place.
    qreal pen = x;
    for (char c : cp852) {
        const auto byte = static_cast<unsigned char>(c);
        if (!f.fallback[byte] && !f.inkless[byte]) {
            glyphs.append(f.glyph[byte]);
            positions.append(QPointF(pen, baseline));
        }
        pen += f.advance[byte];
    }
    painter.setPen(Qt::black);
    if (!glyphs.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(f.raw);
        run.setRawData(glyphs.constData(), positions.constData(), int(glyphs.size()));
        // The positions are already absolute, so the run is drawn at the origin.
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    // A second pass draws the fallback bytes through QFont, walking the same advances so that each
    // lands in its own slot.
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
    // The line is centred on underlinePosition below the baseline, which lies tmAscent below y.
    painter.fillRect(QRectF(x, y + f.metrics.tmAscent + f.underlinePosition - f.lineThickness / 2,
                            width, f.lineThickness),
                     Qt::black);
}
