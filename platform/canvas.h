#pragma once

// The drawing operations the document engine relies on. The engine sees only
// these interfaces, so a test can record what was drawn and a printer, a PDF
// writer or a preview image can receive the same drawing.
//
// Text handed to a canvas is code page 852 bytes: one byte is one character
// cell. The canvas turns it into Unicode just before it draws or measures; a
// font whose table is the supplement reads the bytes in that table instead.

#include <QRect>
#include <QSize>

struct ResolvedFont;
class QPainter;

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Which 256 characters the bytes of text drawn in a font stand for: code page
// 852, or the supplement of characters a printer's tables hold and 852 lacks
// (box pieces mixing single and double lines, national letters).
enum class TextTable : uint8_t { Cp852, Supplement };

// A font as the engine asks for it: face, size in points and style. The canvas
// that receives it forms the glyphs at its own resolution.
struct Font {
    std::string name; // face name
    int size = 0;     // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    TextTable table = TextTable::Cp852;

    bool operator==(const Font &) const = default;
};

// Metrics of the canvas's current font on that canvas, in device pixels.
struct TextMetrics {
    int tmHeight = 0; // ascent + descent
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmDigitizedAspectX = 0; // the device's dots per inch across
    int tmDigitizedAspectY = 0; // the device's dots per inch down

    bool operator==(const TextMetrics &) const = default;
};

// A 1-bit image of width x height dots. Each row takes (width + 7) / 8 bytes,
// the most significant bit is the leftmost dot, and a set bit is a black dot.
struct DotImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bits;
    // The colour of the dots as 0xRRGGBB: a colour printer's ink. A canvas
    // that prints black only draws every dot black.
    uint32_t ink = 0;

    int Stride() const { return (width + 7) / 8; }
    bool Dot(int x, int y) const
    {
        return (bits[std::size_t(y) * std::size_t(Stride()) + std::size_t(x / 8)] >> (7 - x % 8))
               & 1;
    }
};

// How a page lies on its sheet. Landscape: a quarter turn anticlockwise, so
// the page's lines run up the sheet, the point (x, y) landing at
// (y, height - x). UpsideDown: a half turn, (x, y) at (width - x,
// height - y). ReverseLandscape: a quarter turn clockwise, (x, y) at
// (width - y, x). Width and height are the sheet's printable ones.
enum class PageTurn : uint8_t { Upright, Landscape, UpsideDown, ReverseLandscape };

// The transform of a turn as the six numbers a b c d e f of x' = a x + c y + e,
// y' = b x + d y + f.
struct TurnMatrix {
    double a, b, c, d, e, f;
};
TurnMatrix MatrixOf(PageTurn turn, QSize printable);

class Bitmap;
class BitmapSink;

class Canvas {
public:
    virtual ~Canvas() = default;

    // Font.Assign followed by Refresh: the next text operation uses this font,
    // sized in points at this canvas's PixelsPerInch().
    virtual void SetFont(const Font &font) = 0;
    // Vertical dots per inch of the canvas: the base of the line pitch.
    virtual int PixelsPerInch() const = 0;
    // Metrics of the current font (GetTextMetricsA on the canvas).
    virtual TextMetrics GetTextMetrics() = 0;

    // Width and height of the text in the current font.
    virtual QSize TextExtent(std::string_view cp852) = 0;
    // Draws the glyphs' black ink only, so that what the sheet holds already
    // stays (overstrike, a tall style over the line above); (x, y) is the top
    // left of the first cell.
    virtual void TextOut(int x, int y, std::string_view cp852) = 0;
    // Scales the bitmap into rect, its black ink only; the empty rectangle
    // (0, 0, 0, 0) draws nothing.
    virtual void StretchDraw(const QRect &rect, const Bitmap &bitmap) = 0;
    // Draws the black dots of image into rect, scaled without any smoothing:
    // dot (i, j) covers the pixels from left + i * rect.width() / width to
    // left + (i + 1) * rect.width() / width across (rounded down), and likewise
    // down, so bars keep their widths. White dots leave the canvas as it is, as
    // a printer's pins add ink and never take it away. An empty rect or image
    // draws nothing.
    virtual void DrawDots(const QRect &rect, const DotImage &image) = 0;

    // A new monochrome bitmap, white and 0 x 0, suited to be drawn onto this
    // canvas with StretchDraw.
    virtual std::unique_ptr<Bitmap> CreateBitmap() = 0;

    // Turns what is drawn on the current sheet from now on, as a laser
    // printer prints a landscape or reversed page on upright paper (see
    // PageTurn); printable is the sheet's printable width and height.
    // Upright turns it back. A new sheet starts upright. A canvas that cannot
    // turn (a bitmap's) draws as it is.
    virtual void TurnPage(PageTurn turn, QSize printable)
    {
        (void)turn;
        (void)printable;
    }
};

// A monochrome bitmap with its own canvas (TBitmap). It starts white; a resize
// keeps what is drawn and fills new area white.
class Bitmap {
public:
    virtual ~Bitmap() = default;

    virtual void SetSize(int width, int height) = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Sets the PixelsPerInch of the bitmap canvas's font: fonts assigned
    // afterwards are formed at that resolution.
    virtual void SetPixelsPerInch(int dpi) = 0;
    virtual Canvas &GetCanvas() = 0;

    // Hands what the bitmap holds to sink, scaled into rect: how a canvas
    // stretches a bitmap, whichever canvas made it.
    virtual void Replay(BitmapSink &sink, const QRect &rect) const = 0;
    // A copy of the bitmap as it is now, for a canvas that paints what was
    // drawn on it later: drawing on this bitmap afterwards does not reach it.
    virtual std::shared_ptr<const Bitmap> Snapshot() const = 0;
};

// Receives a bitmap's drawing as Bitmap::Replay hands it out. Positions are
// the bitmap's pixels inside the innermost Enter.
class BitmapSink {
public:
    virtual ~BitmapSink() = default;

    // A bitmap of size is stretched into target: what follows up to the
    // matching Leave() is scaled from size to target and clipped to target.
    virtual void Enter(const QRect &target, const QSize &size) = 0;
    virtual void Leave() = 0;
    // What follows up to the matching PopClip() is clipped to rect as well.
    virtual void PushClip(const QRect &rect) = 0;
    virtual void PopClip() = 0;
    // A run of text as a canvas draws it; (x, y) is the top left of its first
    // cell, width its measured width.
    virtual void Text(const ResolvedFont &font, int x, int y, std::string_view cp852, int width,
                      bool underline) = 0;
    // A 1-bit image drawn into target as Canvas::DrawDots draws it; a raster
    // bitmap arrives as its dark pixels.
    virtual void Dots(const QRect &target, const DotImage &image) = 0;
    // A sink that paints straight through a QPainter, with no transform of its
    // own in force, offers it: a bitmap of pixels then paints itself there,
    // grey ink and all, rather than as dots.
    virtual QPainter *Painter() { return nullptr; }
};
