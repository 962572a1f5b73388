#include "paint/dots.h"

#include <QBitmap>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <cstring>
#include <vector>

void PaintDots(QPainter &painter, const QRect &rect, const DotImage &dots, bool colour)
{
    if (rect.isEmpty() || dots.width <= 0 || dots.height <= 0)
        return;
    const uint32_t ink = colour ? dots.ink : 0;
    const QRgb inkRgb = qRgb(int(ink >> 16) & 0xFF, int(ink >> 8) & 0xFF, int(ink) & 0xFF);
    const QPaintEngine *engine = painter.paintEngine();
    if (engine && engine->type() == QPaintEngine::Raster && painter.transform().isIdentity()) {
        // A pixel p from the left edge shows dot p * width / rect.width(),
        // rounded down, and likewise down the rows.
        QImage scaled(rect.size(), QImage::Format_ARGB32_Premultiplied);
        scaled.fill(Qt::transparent);
        std::vector<int> column(std::size_t(rect.width()));
        for (int p = 0; p < rect.width(); ++p)
            column[std::size_t(p)] = int(int64_t(p) * dots.width / rect.width());
        for (int q = 0; q < rect.height(); ++q) {
            const int row = int(int64_t(q) * dots.height / rect.height());
            auto *line = reinterpret_cast<QRgb *>(scaled.scanLine(q));
            for (int p = 0; p < rect.width(); ++p)
                if (dots.Dot(column[std::size_t(p)], row))
                    line[p] = inkRgb;
        }
        if (ink == 0) {
            painter.drawImage(rect.topLeft(), scaled);
            return;
        }
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.drawImage(rect.topLeft(), scaled);
        painter.restore();
        return;
    }
    // Set bits are black: as a bitmap, Qt's PDF engine writes the image as a
    // 1-bit mask filled with the pen's colour, and leaves the rest unpainted.
    QImage mask(dots.width, dots.height, QImage::Format_Mono);
    mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const std::size_t stride = std::size_t(dots.Stride());
    for (int j = 0; j < dots.height; ++j)
        std::memcpy(mask.scanLine(j), dots.bits.data() + std::size_t(j) * stride, stride);
    painter.save();
    painter.setPen(QColor(inkRgb));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::LosslessImageRendering);
    painter.drawPixmap(rect, QBitmap::fromImage(mask));
    painter.restore();
}
