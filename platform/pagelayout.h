#pragma once

// The sheet a printer prints on: the paper, its orientation and the margins
// the printer cannot print in, in points (1/72 inch). Sizes are rounded as the
// printer setup dialog rounds them, so that a sheet measures the same whether
// the dialog or a print queue described it.

#include <QMarginsF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

struct PageLayout {
    QSize paper{595, 842}; // whole points, as the paper size is named (upright): A4
    bool landscape = false;
    QMarginsF margins; // points, around the sheet as it is printed

    // The sheet as it is printed: the paper, turned on its side in landscape.
    QSize Sheet() const;
    // The area inside the margins, in points from the sheet's top left corner.
    QRectF PrintableArea() const;
    // The same area in device pixels at dpi: the sheet and each margin (in
    // whole points) rounded on their own.
    QRect PrintableAreaPixels(int dpi) const;
    // Sets margins given in millimetres, each rounded to whole points.
    // False, and the margins unchanged, when one is negative or larger than
    // the sheet it lies on.
    bool SetMarginsInMillimetres(const QMarginsF &millimetres);
};

// The paper of an upright size in millimetres, in whole points. A size within
// 3 points of a standard paper size is that size: what a printer reports has
// been rounded on its way.
QSize PaperPoints(const QSizeF &millimetres);
