#include "app/trayimages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor kOutline(40, 40, 40);
const QColor kBody(192, 192, 192);
const QColor kBodyDark(128, 128, 128);
const QColor kSheet(255, 255, 255);
const QColor kTick(0, 160, 0);
const QColor kStop(200, 0, 0);
const QColor kIris(0, 90, 200);

// Drawn on a 16-unit grid; the painter's scale makes larger sizes.
void DrawPrinter(QPainter &p)
{
    p.setPen(Qt::NoPen);
    // Paper waiting at the back.
    p.setBrush(kSheet);
    p.drawRect(QRectF(4, 1, 8, 5));
    p.setBrush(kOutline);
    p.drawRect(QRectF(4, 1, 8, 0.6));
    p.drawRect(QRectF(4, 1, 0.6, 5));
    p.drawRect(QRectF(11.4, 1, 0.6, 5));
    // Body.
    p.setBrush(kOutline);
    p.drawRect(QRectF(1, 5, 14, 7));
    p.setBrush(kBody);
    p.drawRect(QRectF(2, 6, 12, 5));
    p.setBrush(kBodyDark);
    p.drawRect(QRectF(2, 9, 12, 2));
    // Output slot.
    p.setBrush(kOutline);
    p.drawRect(QRectF(3, 10, 10, 1));
}

void DrawTick(QPainter &p)
{
    QPen pen(kTick, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(8.5, 11.5), QPointF(10.8, 14), QPointF(15, 8.5)}));
}

void DrawStop(QPainter &p)
{
    p.setPen(QPen(kOutline, 0.6));
    p.setBrush(kStop);
    p.drawEllipse(QPointF(11.5, 11.5), 4.2, 4.2);
    p.setPen(Qt::NoPen);
    p.setBrush(kSheet);
    p.drawRect(QRectF(8.6, 10.7, 5.8, 1.7));
}

// An eye: the files wait to be looked at before they print.
void DrawEye(QPainter &p)
{
    QPainterPath lid;
    lid.moveTo(6.2, 11.6);
    lid.quadTo(11, 6.4, 15.8, 11.6);
    lid.quadTo(11, 16.8, 6.2, 11.6);
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(kSheet);
    p.drawPath(lid);
    p.setPen(Qt::NoPen);
    p.setBrush(kIris);
    p.drawEllipse(QPointF(11, 11.6), 2.3, 2.3);
    p.setBrush(kOutline);
    p.drawEllipse(QPointF(11, 11.6), 1.0, 1.0);
}

// stage 1..4: how far the sheet has come out of the slot.
void DrawSheetOut(QPainter &p, int stage)
{
    const qreal length = stage * 1.25;
    p.setPen(QPen(kOutline, 0.6));
    p.setBrush(kSheet);
    p.drawRect(QRectF(4, 10.5, 8, length));
    p.setPen(QPen(kBodyDark, 0.5));
    for (qreal y = 11.7; y < 10.5 + length - 0.5; y += 1.2)
        p.drawLine(QPointF(5, y), QPointF(11, y));
}

QImage Draw(int index, int size)
{
    // Everything outside the printer and its mark is transparent, so the icon
    // sits on any panel colour.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, size > kTrayImageSize);
    p.scale(size / qreal(kTrayImageSize), size / qreal(kTrayImageSize));
    DrawPrinter(p);
    if (index == 0)
        DrawTick(p);
    else if (index == 1)
        DrawStop(p);
    else if (index == int(TrayImageId::Held))
        DrawEye(p);
    else
        DrawSheetOut(p, index - 1);
    p.end();
    return image;
}

} // namespace

QImage TrayImage(int index) { return Draw(index, kTrayImageSize); }

QList<QIcon> TrayIcons()
{
    QList<QIcon> icons;
    for (int i = 0; i < kTrayImageCount; ++i)
        icons.append(QIcon(QPixmap::fromImage(TrayImage(i))));
    return icons;
}

QImage ProgramImage(int size) { return Draw(0, size); }
