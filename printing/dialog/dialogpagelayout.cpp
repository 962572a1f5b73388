/*
 * Converts the dialog's QPageLayout to and from the printer's PageLayout, in points, so paper,
 * orientation and margins round-trip through the dialog.
 */
#include "printing/dialog/dialogpagelayout.h"

#include <QPageSize>

QPageLayout ToQPageLayout(const PageLayout &layout)
{
    // FuzzyMatch lets a size close to a standard one take that standard size's name in the dialog.
    return QPageLayout(QPageSize(layout.paper, QString(), QPageSize::FuzzyMatch),
                       layout.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       layout.margins, QPageLayout::Point);
}

PageLayout FromQPageLayout(const QPageLayout &layout)
{
    PageLayout sheet;
    sheet.paper = layout.pageSize().sizePoints();
    sheet.landscape = layout.orientation() == QPageLayout::Landscape;
    sheet.margins = layout.margins(QPageLayout::Point);
    return sheet;
}
