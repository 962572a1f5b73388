#pragma once

// A canvas that records what is drawn on it, with simple metrics derived from
// the font size and the resolution, so tests can say "this run was drawn at
// (590, 236), 599 pixels wide" instead of comparing pictures.

#include "platform/canvas.h"

#include <string>
#include <vector>

struct DrawOp {
    enum Kind { Text, Stretch, Dots } kind = Text;
    int x = 0; // TextOut position
    int y = 0;
    std::string text;                  // TextOut bytes (code page 852)
    Font font;                         // the font in force
    QRect rect;                        // StretchDraw and DrawDots target
    std::string bitmapText;            // StretchDraw: the text drawn on the bitmap
    Font bitmapFont;                   // StretchDraw: the font the bitmap drew with
    int bitmapDpi = 0;                 // StretchDraw: the bitmap canvas's PixelsPerInch
    QSize bitmapSize;                  // StretchDraw: the bitmap's size
    DotImage dots;                     // DrawDots: the image
    PageTurn turn = PageTurn::Upright; // how the sheet it was drawn on was turned
};

class RecordingCanvas : public Canvas {
public:
    explicit RecordingCanvas(int dpiX = 600, int dpiY = 600);

    // Metrics of a font on this canvas: height = size * dpiY / 72, ascent 4/5
    // of it, every character cell 3/5 of the height wide (a fixed-pitch face).
    // A face named "Tall" adds an external leading of a tenth of the height.
    static TextMetrics MetricsFor(const Font &font, int dpiX, int dpiY);

    void SetFont(const Font &font) override;
    int PixelsPerInch() const override { return dpiY_; }
    TextMetrics GetTextMetrics() override;
    QSize TextExtent(std::string_view cp852) override;
    void TextOut(int x, int y, std::string_view cp852) override;
    void StretchDraw(const QRect &rect, const Bitmap &bitmap) override;
    void DrawDots(const QRect &rect, const DotImage &image) override;
    std::unique_ptr<Bitmap> CreateBitmap() override;
    void TurnPage(PageTurn turn, QSize) override { turn_ = turn; }

    const Font &CurrentFont() const { return font_; }
    void SetResolution(int dpiX, int dpiY)
    {
        dpiX_ = dpiX;
        dpiY_ = dpiY;
    }

    std::vector<DrawOp> ops;
    int fontChanges = 0;

private:
    int dpiX_;
    int dpiY_;
    PageTurn turn_ = PageTurn::Upright;
    Font font_;
};

// The bitmap of a RecordingCanvas: remembers its size, resolution and what was
// drawn on it.
class RecordingBitmap : public Bitmap {
public:
    RecordingBitmap();
    void SetSize(int width, int height) override
    {
        width_ = width;
        height_ = height;
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SetPixelsPerInch(int dpi) override { canvas_.SetResolution(dpi, dpi); }
    Canvas &GetCanvas() override { return canvas_; }
    // Replays nothing: tests read what was drawn on it instead.
    void Replay(BitmapSink &, const QRect &) const override {}
    std::shared_ptr<const Bitmap> Snapshot() const override
    {
        return std::make_shared<RecordingBitmap>(*this);
    }
    const RecordingCanvas &Recorded() const { return canvas_; }

private:
    int width_ = 0;
    int height_ = 0;
    RecordingCanvas canvas_;
};
