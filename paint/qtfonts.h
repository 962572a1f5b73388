#pragma once

// Fonts formed through Qt, for the canvases that paint through a QPainter
// (the preview, a raster bitmap), and text painted from a glyph table.

#include "pdf/fonts/glyphs.h"

#include <QFont>
#include <QRawFont>

#include <map>
#include <memory>
#include <string>
#include <tuple>

class QPainter;

// What Qt paints a formed font with: the raw font of its glyphs and, for the
// bytes its face has no glyph for, a QFont that falls back to another face.
struct QtFace {
    QRawFont raw;
    QFont font;
    bool fallsBack = false;
};

std::shared_ptr<const ResolvedFont> FormWithQt(const Font &font, int pixelSize);

// The face Qt paints font with: for a font Qt formed, the one it was formed
// from; for one formed through fontconfig (a recording made for the PDF
// writer carries such fonts), its face file at its size, without fallback.
QtFace QtFaceOf(const ResolvedFont &font);

// The Qt faces of the fonts one canvas paints, each made once: a canvas
// paints every run of text through one.
class QtFaces {
public:
    const QtFace &Of(const ResolvedFont &font);

private:
    // Face, bold, italic, pixel size, and the face file of a font formed
    // through fontconfig.
    using Key = std::tuple<std::string, bool, bool, int, std::string>;
    std::map<Key, QtFace> faces_;
};

// Draws the glyphs' ink in black and nothing else, so that what was printed
// before stays visible between and under them, as on paper; (x, y) is the top
// left of the first cell.
void PaintText(QPainter &painter, QtFaces &faces, const ResolvedFont &font, qreal x, qreal y,
               std::string_view cp852);
void PaintUnderline(QPainter &painter, const ResolvedFont &font, qreal x, qreal y, int width);
