#include "pdf/fonts/glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Em height in pixels of a font of so many points, rounded to the nearest
// pixel as the classic MulDiv(points, dpi, 72) does.
int PixelSizeFor(int points, int dpi)
{
    const long long product = std::llabs(static_cast<long long>(points) * dpi);
    return static_cast<int>(std::clamp<long long>((product + 36) / 72, 1, 1 << 20));
}

} // namespace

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
    const qreal pitch = r.advance[kSample];
    for (int byte = kFirst; byte <= kLast; ++byte) {
        if (r.fallback[byte] || std::abs(r.advance[byte] - pitch) > 1.0 / 64)
            return;
    }
    const int cell = std::max(qRound(pitch), 1);
    r.fixedPitch = true;
    r.metrics.tmAveCharWidth = cell;
    r.advance.fill(cell);
}

int ResolvedFont::Width(std::string_view cp852) const
{
    qreal width = 0;
    for (char c : cp852)
        width += advance[static_cast<unsigned char>(c)];
    return qRound(width);
}

FontCache::FontCache(FontFormer former) : former_(std::move(former)) {}

std::shared_ptr<const ResolvedFont> FontCache::Get(const Font &font, int pixelSize)
{
    const std::lock_guard lock(mutex_);
    for (const Entry &e : entries_) {
        if (e.pixelSize == pixelSize && e.font == font)
            return e.resolved;
    }
    if (entries_.size() >= kLimit)
        entries_.erase(entries_.begin());
    entries_.push_back({font, pixelSize, former_(font, pixelSize)});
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
    if (resolved_ && font == font_ && pixelSize == pixelSize_)
        return;
    font_ = font;
    pixelSize_ = pixelSize;
    resolved_.reset();
}

void CanvasFont::SetResolution(int dpiX, int dpiY)
{
    dpiX_ = dpiX;
    dpiY_ = dpiY;
}

const std::shared_ptr<const ResolvedFont> &CanvasFont::Shared()
{
    if (!resolved_) {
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
    m.tmDigitizedAspectX = dpiX_;
    m.tmDigitizedAspectY = dpiY_;
    return m;
}

QSize CanvasFont::Extent(std::string_view cp852)
{
    const ResolvedFont &f = Current();
    return QSize(f.Width(cp852), f.metrics.tmHeight);
}
