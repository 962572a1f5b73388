/*
 * Implements a canvas that appends one DrawOp for each text, bitmap or dot drawing. Each op is
 * tagged with the current page turn and font. Font metrics are derived from the font size and
 * resolution alone.
 */
#include "recordingcanvas.h"

RecordingCanvas::RecordingCanvas(int dpiX, int dpiY) : dpiX_(dpiX), dpiY_(dpiY) {}

TextMetrics RecordingCanvas::MetricsFor(const Font &font, int dpiX, int dpiY)
{
    TextMetrics m;
    // Example: size 12 at 600 dpi gives height 12*600/72 = 100, ascent 80, descent 20 and a
    // character width of 60.
    m.tmHeight = font.size * dpiY / 72;
    m.tmAscent = m.tmHeight * 4 / 5;
    m.tmDescent = m.tmHeight - m.tmAscent;
    m.tmExternalLeading = font.name == "Tall" ? m.tmHeight / 10 : 0;
    m.tmAveCharWidth = m.tmHeight * 3 / 5;
    m.tmMaxCharWidth = m.tmAveCharWidth;
    m.tmDigitizedAspectX = dpiX;
    m.tmDigitizedAspectY = dpiY;
    return m;
}

void RecordingCanvas::SetFont(const Font &font)
{
    font_ = font;
    ++fontChanges;
}

TextMetrics RecordingCanvas::GetTextMetrics() { return MetricsFor(font_, dpiX_, dpiY_); }

QSize RecordingCanvas::TextExtent(std::string_view cp852)
{
    const TextMetrics m = GetTextMetrics();
    // Every byte takes one cell, so 5 bytes in that 12-point font at 600 dpi measure 300 by 100.
    return QSize(int(cp852.size()) * m.tmAveCharWidth, m.tmHeight);
}

void RecordingCanvas::TextOut(int x, int y, std::string_view cp852)
{
    DrawOp op;
    op.turn = turn_;
    op.kind = DrawOp::Text;
    op.x = x;
    op.y = y;
    op.text = std::string(cp852);
    op.font = font_;
    ops.push_back(std::move(op));
}

void RecordingCanvas::StretchDraw(const QRect &rect, const Bitmap &bitmap)
{
    // The cast requires the bitmap to be a RecordingBitmap, as made by CreateBitmap.
    const auto &source = static_cast<const RecordingBitmap &>(bitmap);
    DrawOp op;
    op.turn = turn_;
    op.kind = DrawOp::Stretch;
    op.rect = rect;
    op.font = font_;
    op.bitmapSize = QSize(source.Width(), source.Height());
    op.bitmapDpi = source.Recorded().PixelsPerInch();
    // The texts drawn on the bitmap are joined in order; the font kept is that of the last one.
    for (const DrawOp &drawn : source.Recorded().ops) {
        op.bitmapText += drawn.text;
        op.bitmapFont = drawn.font;
    }
    ops.push_back(std::move(op));
}

void RecordingCanvas::DrawDots(const QRect &rect, const DotImage &image)
{
    DrawOp op;
    op.turn = turn_;
    op.kind = DrawOp::Dots;
    op.rect = rect;
    op.font = font_;
    op.dots = image;
    ops.push_back(std::move(op));
}

std::unique_ptr<Bitmap> RecordingCanvas::CreateBitmap()
{
    return std::make_unique<RecordingBitmap>();
}

// A bitmap canvas draws at 96 dpi until SetPixelsPerInch changes it.
RecordingBitmap::RecordingBitmap() : canvas_(96, 96) {}
