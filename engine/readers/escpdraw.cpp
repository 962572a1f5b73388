// Drawing a finished line: its text runs in their style's font (stretched to
// the pitch where the font does not fill it) and its bit images, on the sheet
// the line lands on.

#include "engine/readers/escp.h"
#include "engine/readers/escpcommon.h"

#include "engine/pixels.h"

#include <QRect>

#include <algorithm>

using namespace escp;

namespace {

// Truncated toward zero, as the integer division does.
int32_t Scaled(int32_t units, int32_t dpi)
{
    return ClampWholePixels(int64_t(units) * dpi / kInch);
}

// A sum of pixel positions, clamped to the 32-bit range.
int32_t Pixels(int64_t v) { return ClampWholePixels(v); }

} // namespace

int32_t EscpReader::CurrentY() const { return PxY(y_); }

int32_t EscpReader::PxX(int32_t units) const
{
    const int dpi = doc_.slots[0].metrics.tmDigitizedAspectX;
    return Scaled(units, dpi > 0 ? dpi : doc_.canvas->PixelsPerInch());
}

int32_t EscpReader::PxY(int32_t units) const { return Scaled(units, DotsPerInchY()); }

int EscpReader::DotsPerInchY() const
{
    const int dpi = doc_.slots[0].metrics.tmDigitizedAspectY;
    return dpi > 0 ? dpi : doc_.canvas ? doc_.canvas->PixelsPerInch() : 0;
}

int32_t EscpReader::SheetFormLength() const
{
    const int64_t below = int64_t(doc_.pageHeight) - doc_.topPx;
    const int dpi = DotsPerInchY();
    if (doc_.pageHeight <= 0 || below <= 0 || dpi <= 0)
        return kDefaultFormLines * kDefaultSpacing;
    return int32_t(std::clamp<int64_t>(below * kInch / dpi, kDefaultSpacing, kMaxFormLength));
}

void EscpReader::StartSheetIfNeeded()
{
    if (sheetStarted_)
        return;
    // Form feeds on sheets with nothing on them give blank sheets, but only
    // when something follows them.
    for (; blankSheets_ > 0; --blankSheets_)
        if (startSheet)
            startSheet();
    if (startSheet)
        startSheet();
    sheetStarted_ = true;
    drawnRight_ = 0;
}

void EscpReader::EndLine()
{
    if (items_.empty())
        return;
    // A line that does not fit below on the sheet goes to the top of the next.
    int32_t bottom = 0;
    for (const Item &item : items_)
        bottom = std::max(bottom, item.dots ? item.height : SlotOf(item).size * (kInch / 72));
    if (doc_.pageHeight > 0 && y_ > 0
        && int64_t(doc_.topPx) + PxY(y_) + PxY(bottom) > doc_.pageHeight) {
        if (sheetStarted_)
            sheetStarted_ = false;
        y_ = 0;
    }
    // Blanks alone do not start a sheet: a form feed followed by spaces and
    // line ends at the end of a file gives no empty sheet.
    const bool invisible = std::all_of(items_.begin(), items_.end(), [](const Item &item) {
        return !item.dots && !item.style.underline
               && item.text.find_first_not_of(' ') == std::string::npos;
    });
    if (invisible && !sheetStarted_) {
        items_.clear();
        return;
    }
    StartSheetIfNeeded();
    for (const Item &item : items_) {
        if (item.dots)
            DrawDots(item, y_);
        else
            DrawText(item, y_);
        drawnRight_ = std::max(drawnRight_, PxX(item.x + item.width));
    }
    items_.clear();
}

const FontSlot &EscpReader::SlotOf(const Item &item) const
{
    const Style &s = item.style;
    return doc_.slots[EscpStyleSlot(item.cpi, s.doubleWidth || s.doubleWidthLine, s.doubleHeight,
                                    doc_.stretch != 0)];
}

void EscpReader::DrawText(const Item &item, int32_t y)
{
    const Style &s = item.style;
    const FontSlot &slot = SlotOf(item);
    Font font;
    font.name = slot.face;
    font.size = s.script ? std::max(1, slot.size * 2 / 3) : slot.size;
    font.bold = s.bold || s.doubleStrike;
    font.italic = s.italic;
    font.underline = s.underline;
    font.table = s.supplement ? TextTable::Supplement : TextTable::Cp852;

    Canvas &canvas = *doc_.canvas;
    canvas.SetFont(font);
    const QSize extent = canvas.TextExtent(item.text);
    const int32_t left = Pixels(int64_t(doc_.leftPx) + PxX(item.x));
    const int32_t right = Pixels(int64_t(doc_.leftPx) + PxX(item.x + item.width));
    const int32_t width = right - left;
    int64_t top = int64_t(doc_.topPx) + PxY(y);
    if (s.script == 2) // subscript: the lower two thirds of the cell
        top += int64_t(slot.size) * canvas.PixelsPerInch() / 72 / 3;

    // Super- and subscripts are small glyphs, each at the start of its cell.
    if (s.script) {
        for (std::size_t i = 0; i < item.text.size(); ++i)
            canvas.TextOut(Pixels(int64_t(doc_.leftPx) + PxX(item.x + int32_t(i) * item.cell)),
                           Pixels(top), std::string_view(item.text).substr(i, 1));
        return;
    }
    // A style whose font fills the pitch within 5% is drawn as it is; any
    // other is stretched to the pitch from that font.
    if (std::abs(int64_t(extent.width()) - width) * 20 <= width) {
        canvas.TextOut(left, Pixels(top), item.text);
        return;
    }
    if (extent.width() <= 0 || extent.height() <= 0)
        return;
    std::unique_ptr<Bitmap> bitmap = canvas.CreateBitmap();
    bitmap->SetSize(extent.width(), extent.height());
    const TextMetrics &m = doc_.slots[0].metrics;
    const int dpi = std::min(m.tmDigitizedAspectX, m.tmDigitizedAspectY);
    bitmap->SetPixelsPerInch(dpi > 0 ? dpi : canvas.PixelsPerInch());
    bitmap->GetCanvas().SetFont(font);
    bitmap->GetCanvas().TextOut(0, 0, item.text);
    canvas.StretchDraw(QRect(left, Pixels(top), width, extent.height()), *bitmap);
}

void EscpReader::DrawDots(const Item &item, int32_t y)
{
    const int32_t left = Pixels(int64_t(doc_.leftPx) + PxX(item.x));
    const int32_t right = Pixels(int64_t(doc_.leftPx) + PxX(item.x + item.width));
    const int32_t top = Pixels(int64_t(doc_.topPx) + PxY(y));
    const int32_t bottom = Pixels(int64_t(doc_.topPx) + PxY(y + item.height));
    doc_.canvas->DrawDots(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), item.image);
}
