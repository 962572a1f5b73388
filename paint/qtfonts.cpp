/*
 * Forms fonts through Qt and paints text from their per-byte glyph tables. FormWithQt maps each of
 * the 256 bytes through the request's code table to a character, then takes its glyph, advance and
 * ink from the raw font; bytes without a glyph are marked as fallback and get QFontMetricsF's
 * advance. QtFaces builds each font's face once per key. PaintText draws the inked glyphs as one
 * run, then draws fallback bytes one by one with the QFont at the same pen positions.
 */
#include "paint/qtfonts.h"

#include "codepages/supplement.h"
#include "pdf/fonts/ftfonts.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>

namespace {

// A cache bigger than this is dropped whole: a canvas paints a few fonts.
constexpr std::size_t kFacesKept = 32;

// The QFont a request is formed from. Underline is drawn under the whole cell
// run by the canvas itself.
QFont QtFontFor(const Font &request, int pixelSize)
{
    QFont font(QString::fromStdString(request.name));
    font.setPixelSize(pixelSize);
    font.setBold(request.bold);
    font.setItalic(request.italic);
    font.setUnderline(false);
    return font;
}

} // namespace

QtFace QtFaceOf(const ResolvedFont &f)
{
    QtFace face;
    // A fontconfig-formed font is painted from its own face file with no QFont, so fallsBack stays
    // false and its fallback bytes draw nothing.
    if (f.face) {
        face.raw = QRawFont(QString::fromStdString(f.face->File()), f.pixelSize);
        return face;
    }
    face.font = QtFontFor(f.request, f.pixelSize);
    face.raw = QRawFont::fromFont(face.font);
    face.fallsBack = true;
    return face;
}

const QtFace &QtFaces::Of(const ResolvedFont &font)
{
    // The face file is part of the key, so the same request formed by Qt and by fontconfig gets
    // separate entries.
    const Key key{font.request.name, font.request.bold, font.request.italic, font.pixelSize,
                  font.face ? font.face->File() : std::string()};
    if (const auto found = faces_.find(key); found != faces_.end())
        return found->second;
    // Clearing destroys every cached face, so references returned by earlier calls do not survive
    // it.
    if (faces_.size() >= kFacesKept)
        faces_.clear();
    return faces_.emplace(key, QtFaceOf(font)).first->second;
}

std::shared_ptr<const ResolvedFont> FormWithQt(const Font &request, int pixelSize)
{
    auto r = std::make_shared<ResolvedFont>();
    r->request = request;
    r->pixelSize = pixelSize;
    // r has no face yet, so QtFaceOf takes the QFont branch and face.font is the requested font.
    const QtFace face = QtFaceOf(*r);
    const QFont &font = face.font;

    const QFontMetrics fm(font);
    TextMetrics &m = r->metrics;
    m.tmAscent = fm.ascent();
    m.tmDescent = fm.descent();
    m.tmHeight = m.tmAscent + m.tmDescent;
    // For example, ascent 13 and descent 4 at pixelSize 14 give height 17 and internal leading 3.
    m.tmInternalLeading = std::max(0, m.tmHeight - pixelSize);
    m.tmExternalLeading = std::max(0, fm.leading());
    m.tmAveCharWidth = fm.averageCharWidth();
    m.tmMaxCharWidth = fm.maxWidth();

    const QFontMetricsF fallbackMetrics(font);
    for (int byte = 0; byte < 256; ++byte) {
        const QChar ch(TextToUnicode(request.table, static_cast<unsigned char>(byte)));
        quint32 glyph = 0;
        int count = 1;
        // Glyph 0 is the face's missing-glyph box, so it counts as no glyph.
        if (face.raw.isValid() && face.raw.glyphIndexesForChars(&ch, 1, &glyph, &count)
            && count == 1 && glyph != 0) {
            QPointF advance;
            face.raw.advancesForGlyphIndexes(&glyph, &advance, 1);
            r->glyph[byte] = glyph;
            r->advance[byte] = advance.x();
            // A glyph with an empty box, such as a space, is skipped by PaintText but still
            // advances the pen.
            r->inkless[byte] = face.raw.boundingRect(glyph).isEmpty();
        } else {
            r->fallback[byte] = true;
            r->anyFallback = true;
            r->advance[byte] = fallbackMetrics.horizontalAdvance(ch);
        }
    }
    SetCellsOfFixedPitch(*r);
    if (face.raw.isValid()) {
        r->underlinePosition = face.raw.underlinePosition();
        r->lineThickness = std::max<qreal>(face.raw.lineThickness(), 1.0);
    } else {
        r->underlinePosition = fm.underlinePos();
        r->lineThickness = std::max(fm.lineWidth(), 1);
    }
    return r;
}

void PaintText(QPainter &painter, QtFaces &faces, const ResolvedFont &f, qreal x, qreal y,
               std::string_view cp852)
{
    if (cp852.empty())
        return;
    // y is the top of the cell, so glyphs sit on a baseline one ascent lower.
    const qreal baseline = y + f.metrics.tmAscent;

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
        // The pen advances for every byte, skipped or not, so later glyphs keep their cells.
        pen += f.advance[byte];
    }
    const QtFace &face = faces.Of(f);
    painter.setPen(Qt::black);
    if (!glyphs.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(face.raw);
        run.setRawData(glyphs.constData(), positions.constData(), int(glyphs.size()));
        // Positions are already absolute, so the run is drawn at the origin.
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    if (f.anyFallback && face.fallsBack) {
        painter.setFont(face.font);
        // Restarting at x with the same advances puts each fallback character in its own cell:
        // with advances 8 and 8, the third byte lands at x + 16.
        pen = x;
        for (char c : cp852) {
            const auto byte = static_cast<unsigned char>(c);
            if (f.fallback[byte])
                painter.drawText(QPointF(pen, baseline),
                                 QString(QChar(TextToUnicode(f.request.table, byte))));
            pen += f.advance[byte];
        }
    }
}

void PaintUnderline(QPainter &painter, const ResolvedFont &f, qreal x, qreal y, int width)
{
    // The line is centred on the underline position below the baseline: ascent 13, position 2 and
    // thickness 1 put its top at y + 14.5.
    painter.fillRect(QRectF(x, y + f.metrics.tmAscent + f.underlinePosition - f.lineThickness / 2,
                            width, f.lineThickness),
                     Qt::black);
}
