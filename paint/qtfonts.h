#pragma once

// Fonts formed through Qt, for the canvases that paint through a QPainter
// (the preview, a raster bitmap), and text painted from a glyph table.

#include "pdf/fonts/glyphs.h"

#include <QFont>
#include <QRawFont>

class QPainter;

// A font Qt formed: what Qt needs to paint it again. Bytes the face has no
// glyph for are painted as text through font, which falls back to another face.
struct QtResolvedFont : ResolvedFont {
    QFont font;
    QRawFont raw;
};

std::shared_ptr<const ResolvedFont> FormWithQt(const Font &font, int pixelSize);

// Draws the glyphs' ink in black and nothing else, so that what was printed
// before stays visible between and under them, as on paper; (x, y) is the top
// left of the first cell.
void PaintText(QPainter &painter, const ResolvedFont &font, qreal x, qreal y,
               std::string_view cp852);
void PaintUnderline(QPainter &painter, const ResolvedFont &font, qreal x, qreal y, int width);
