#pragma once

// Fonts as a canvas forms them: the glyph table of a Font at one pixel size,
// the cache of those a canvas and its bitmaps share, and the current font of
// such a canvas. Who forms them is the canvas's choice: the PDF canvas through
// fontconfig and FreeType (ftfonts.h), a canvas over a QPainter through Qt
// (qtfonts.h). Both give the same cells for the same face.

#include "platform/canvas.h"

#include <QtGlobal>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

class FontFace;

// A glyph of another face, drawn in the cell of a byte the font's own face
// has no glyph for.
struct FallbackGlyph {
    std::shared_ptr<const FontFace> face; // null: no face has it, the cell stays empty
    quint32 glyph = 0;
};

// A Font formed at one em height in pixels: the glyph and advance of every
// code page 852 byte, and the metrics.
struct ResolvedFont {
    virtual ~ResolvedFont() = default;

    Font request;
    int pixelSize = 0;
    // The face the glyphs are of, where the font was formed through fontconfig.
    std::shared_ptr<const FontFace> face;
    TextMetrics metrics; // without the device's resolution
    std::array<quint32, 256> glyph{};
    std::array<qreal, 256> advance{};
    std::array<bool, 256> fallback{};            // the face has no glyph: drawn from another
    std::array<FallbackGlyph, 256> substitute{}; // where fallback, when formed through fontconfig
    std::array<bool, 256> inkless{};             // a space: nothing to draw
    bool anyFallback = false;
    // Every byte advances by one whole cell, metrics.tmAveCharWidth: the glyph
    // of byte i of a run stands at start + i x cell.
    bool fixedPitch = false;
    qreal underlinePosition = 0; // below the baseline
    qreal lineThickness = 1;

    int Width(std::string_view cp852) const;
};

// Forms a Font at an em height in pixels.
using FontFormer = std::function<std::shared_ptr<const ResolvedFont>(const Font &, int pixelSize)>;

// A face whose printable ASCII glyphs all advance alike is fixed-pitch: there
// every byte takes one whole cell of the rounded advance. Every former calls
// this last.
void SetCellsOfFixedPitch(ResolvedFont &font);

// Forming a font asks fontconfig and reads the face, so each distinct font is
// formed once per cache and shared with the canvas's bitmaps. A cache may be
// shared by canvases on several threads.
class FontCache {
public:
    explicit FontCache(FontFormer former);

    std::shared_ptr<const ResolvedFont> Get(const Font &font, int pixelSize);

private:
    static constexpr std::size_t kLimit = 32;
    struct Entry {
        Font font;
        int pixelSize;
        std::shared_ptr<const ResolvedFont> resolved;
    };
    FontFormer former_;
    std::mutex mutex_;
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
