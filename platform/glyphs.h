#pragma once

// Fonts as a Qt canvas forms them: the glyph table of a Font at one pixel
// size, the cache of those a canvas and its bitmaps share, the current font of
// such a canvas, and text painted from a glyph table.

#include "platform/canvas.h"

#include <QFont>
#include <QRawFont>
#include <QtGlobal>

#include <array>
#include <memory>
#include <string_view>
#include <vector>

class QPainter;

// A Font formed at one em height in pixels: the glyph and advance of every
// code page 852 byte, and the metrics. Bytes the face has no glyph for are
// drawn as text through QFont, which falls back to another face.
struct ResolvedFont {
    QFont font;
    QRawFont raw;
    TextMetrics metrics; // without the device's resolution
    std::array<quint32, 256> glyph{};
    std::array<qreal, 256> advance{};
    std::array<bool, 256> fallback{};
    std::array<bool, 256> inkless{}; // a space: nothing to draw
    bool anyFallback = false;
    // Every byte advances by one whole cell, metrics.tmAveCharWidth: the glyph
    // of byte i of a run stands at start + i x cell.
    bool fixedPitch = false;
    qreal underlinePosition = 0; // below the baseline
    qreal lineThickness = 1;

    int Width(std::string_view cp852) const;
};

// Forming a font asks fontconfig and reads the face, so each distinct font is
// formed once per canvas and shared with the canvas's bitmaps.
class FontCache {
public:
    std::shared_ptr<const ResolvedFont> Get(const Font &font, int pixelSize);

private:
    static constexpr std::size_t kLimit = 32;
    struct Entry {
        Font font;
        int pixelSize;
        std::shared_ptr<const ResolvedFont> resolved;
    };
    std::vector<Entry> entries_;
};

// The font a canvas draws and measures with: the Font last assigned, formed at
// the resolution in force when it was assigned (Font.Assign keeps the canvas's
// PixelsPerInch), and formed only when first used.
class CanvasFont {
public:
    CanvasFont(std::shared_ptr<FontCache> cache, int dpiX, int dpiY);

    void Assign(const Font &font);
    // Fonts assigned from now on are formed at this resolution.
    void SetResolution(int dpiX, int dpiY);
    int DpiX() const { return dpiX_; }
    int DpiY() const { return dpiY_; }

    const Font &Requested() const { return font_; }
    const ResolvedFont &Current();
    // Current(), for drawing that outlives this font (a recording).
    const std::shared_ptr<const ResolvedFont> &Shared();
    // The metrics of Current() with the device's resolution.
    TextMetrics Metrics();
    QSize Extent(std::string_view cp852);
    const std::shared_ptr<FontCache> &Cache() const { return cache_; }

private:
    std::shared_ptr<FontCache> cache_;
    int dpiX_;
    int dpiY_;
    Font font_;
    int pixelSize_ = 0; // font_'s em height at the resolution it was assigned at
    std::shared_ptr<const ResolvedFont> resolved_; // made on first use
};

// Draws the glyphs' ink in black and nothing else, so that what was printed
// before stays visible between and under them, as on paper; (x, y) is the top
// left of the first cell.
void PaintText(QPainter &painter, const ResolvedFont &font, qreal x, qreal y,
               std::string_view cp852);
void PaintUnderline(QPainter &painter, const ResolvedFont &font, qreal x, qreal y, int width);
