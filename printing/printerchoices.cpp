#include "printing/printerchoices.h"

namespace {

// Margins of the area a printer can print on where it reports none: 1/6 inch
// on every side, the usual office printer's. The built-in printer keeps them
// too, so its PDF shows what such a printer would print.
constexpr qreal kUsualMarginMillimetres = 25.4 / 6;

} // namespace

PageLayout WithPrintableArea(PageLayout layout)
{
    if (!layout.margins.isNull())
        return layout;
    const qreal m = kUsualMarginMillimetres;
    // Paper too small for them keeps none.
    layout.SetMarginsInMillimetres(QMarginsF(m, m, m, m));
    return layout;
}
