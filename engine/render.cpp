// The line renderer: cuts a line into runs at the control characters,
// translates each run into code page 852 and draws it, in font mode with the
// style's own font, in graphic mode stretched from the PICA or BIG font.

#include "engine/printdoc.h"

#include "engine/doctables.h"
#include "engine/pixels.h"

#include <QRect>

#include <algorithm>

namespace {

constexpr std::size_t kRunLength = 79;
constexpr std::size_t kSizedRunLength = 9; // under a size bit

// Where the baseline lies below the top of a line in this slot's font.
int32_t BaselineOf(const TextMetrics &m) { return m.tmExternalLeading + m.tmHeight - m.tmDescent; }

void Translate(char *run, std::size_t length, CodePage codePage)
{
    const uint8_t *table = TableTo852(codePage);
    for (std::size_t i = 0; i < length; ++i)
        run[i] = char(table[static_cast<unsigned char>(run[i])]);
}

int32_t Offset(int32_t origin, int64_t delta)
{
    return ClampToPixels(static_cast<long double>(origin + delta));
}

} // namespace

bool TxtDoc::PastRightEdge() const { return pageWidth > 0 && Offset(leftPx, x) >= pageWidth; }

bool TxtDoc::OutOfSight() const { return PastRightEdge() || overstrikes > kMaxOverstrikes; }

bool TxtDoc::RenderLine()
{
    const double condensWidth = condens17 ? kCondens17Width : kStretchFactors[Slot::CONDENS].width;

    // Runs are cut and translated inside line itself; it is emptied at the end.
    std::size_t pos = 0;
    const std::size_t end = line.size();
    while (pos < end) {
        while (pos < end && HandleControl(static_cast<unsigned char>(line[pos])))
            ++pos;

        // Text that starts past the right edge cannot print, however long: it
        // is neither measured nor drawn, and the pen stays where it is, so a
        // line without end costs neither time per run nor memory per byte.
        // Only the control characters in it still count.
        const bool hidden = OutOfSight();
        const std::size_t limit = hidden                    ? end
                                  : (modeFlags & kSizeBits) ? kSizedRunLength
                                                            : kRunLength;
        std::size_t runEnd = pos;
        while (runEnd < end && runEnd - pos < limit
               && !IsControl(static_cast<unsigned char>(line[runEnd])))
            ++runEnd;
        char *run = line.data() + pos;
        const std::size_t length = runEnd - pos;
        pos = runEnd;

        const int requested = SelectFont();
        if (length == 0 || hidden)
            continue;

        // Measured before it is translated, on the bytes as the file holds them:
        // every byte is one character cell in either code page, so in the
        // fixed-pitch faces print files use the width is the same.
        const QSize extent = canvas->TextExtent(std::string_view(run, length));
        const int32_t shift = BaselineOf(slots[Slot::PICA].metrics) - BaselineOf(drawSlot->metrics);
        Translate(run, length, codePage);
        const std::string_view text(run, length);

        const int32_t left = Offset(leftPx, x);
        const int32_t top = Offset(topPx, int64_t(y) + shift);
        int32_t advance;
        if (stretch == 0 || (requested == Slot::PICA && lineSize == 80)) {
            canvas->TextOut(left, top, text);
            advance = extent.width();
        } else {
            const TextMetrics &m = drawSlot->metrics;
            std::unique_ptr<Bitmap> bitmap = canvas->CreateBitmap();
            bitmap->SetSize(extent.width(), extent.height());
            bitmap->SetPixelsPerInch(std::min(m.tmDigitizedAspectX, m.tmDigitizedAspectY));
            bitmap->GetCanvas().SetFont(*drawSlot->font);
            bitmap->GetCanvas().TextOut(0, 0, text);

            // Extended precision, with the line-size factor formed first: 0.6 is
            // stored slightly below its value, so CONDENS makes 599 of 1000.
            const double widthFactor =
                requested == Slot::CONDENS ? condensWidth : kStretchFactors[requested].width;
            const long double lineFactor = static_cast<long double>(lineSize) * 0.0125L;
            const int32_t w =
                ClampToPixels(static_cast<long double>(extent.width()) * widthFactor * lineFactor);
            const int32_t h = ClampToPixels(static_cast<long double>(extent.height())
                                            * kStretchFactors[requested].height);

            // On a page's first line each bitmap also goes once into the empty
            // rectangle, for which the canvas draws nothing.
            if (y == 0)
                canvas->StretchDraw(QRect(0, 0, 0, 0), *bitmap);
            canvas->StretchDraw(QRect(left, top, w, h), *bitmap);
            advance = w;
        }
        x = Offset(x, advance);
    }
    line.clear();
    return true;
}
