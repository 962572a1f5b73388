// Control characters, font slots, margins and line advance.

#include "engine/printdoc.h"

#include "engine/doctables.h"
#include "engine/pixels.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr uint8_t kTab = 9;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kShiftOut = 14;
constexpr uint8_t kSpacingBase = 0x80;

// Without a size bit the ELITE and CONDENS bits are the slot number itself.
static_assert(Slot::ELITE == kElite && Slot::CONDENS == kCondens
              && Slot::NARROW == (kElite | kCondens));

int RequestedSlot(uint8_t modeFlags)
{
    switch (modeFlags & kSizeBits) {
    case kWide:
        return Slot::WIDE;
    case kHigh:
        return Slot::HIGH;
    case kSizeBits:
        return Slot::BIG;
    default:
        return modeFlags & (kElite | kCondens);
    }
}

} // namespace

int32_t ClampToPixels(long double v)
{
    constexpr auto lo = std::numeric_limits<int32_t>::min();
    constexpr auto hi = std::numeric_limits<int32_t>::max();
    if (!(v > lo))
        return lo;
    if (v >= hi)
        return hi;
    return int32_t(v);
}

int32_t MillimetresToPixels(int32_t millimetres, int32_t dotsPerInch)
{
    const int64_t product = int64_t(millimetres) * dotsPerInch;
    return ClampToPixels(double(product) * (1 / 25.4));
}

bool IsControl(uint8_t c) { return c < 32 && kControlTable[c] != 0; }

bool TxtDoc::HandleControl(uint8_t c)
{
    if (c >= 32)
        return false;
    switch (c) {
    case kTab: {
        // Tab stops every 8 average character widths of PICA from the left
        // margin. Without a width (a face of size 0) there are no stops and the
        // pen stays.
        const int32_t w = slots[Slot::PICA].metrics.tmAveCharWidth;
        if (w > 0) {
            const int64_t column = (x / w & ~int32_t(7)) + 8;
            x = ClampToPixels(column * w);
        }
        return true;
    }
    case kCarriageReturn:
        if (x > 0 && overstrikes <= kMaxOverstrikes)
            ++overstrikes;
        x = 0;
        return true;
    case kShiftOut:
        modeFlags = 0;
        return true;
    default:
        break;
    }
    const uint8_t v = kControlTable[c];
    if (v == 0)
        return false;
    if (v >= kSpacingBase)
        spacingIndex = uint8_t(v - kSpacingBase);
    else
        modeFlags ^= v;
    return true;
}

int DrawnSlot(int requested, bool graphic)
{
    // Graphic mode draws every style from PICA's font or, for the tall ones, BIG's.
    if (!graphic)
        return requested;
    return requested >= Slot::HIGH ? Slot::BIG : Slot::PICA;
}

int TxtDoc::SelectFont()
{
    const int requested = RequestedSlot(modeFlags);
    const int draw = DrawnSlot(requested, stretch != 0);
    drawSlot = &slots[draw];

    if (!drawSlot->font) {
        drawSlot->font = std::make_unique<Font>();
        drawSlot->font->name = drawSlot->face;
        // A face without a size would be formed a pixel high and vanish.
        drawSlot->font->size = drawSlot->size > 0 ? drawSlot->size : kDefaultFontSizes[draw];
        canvas->SetFont(*drawSlot->font);
        drawSlot->metrics = canvas->GetTextMetrics();
        // Only PICA made for PICA sets the margins. BeginDraw asks for PICA
        // first, so they are set before any text; PICA's font made for another
        // style in graphic mode leaves them alone.
        if (requested == Slot::PICA) {
            topPx = MillimetresToPixels(offsetY, drawSlot->metrics.tmDigitizedAspectY);
            leftPx = MillimetresToPixels(offsetX, drawSlot->metrics.tmDigitizedAspectX);
        }
    }

    // At most one style shows: underline before italic before bold.
    Font &font = *drawSlot->font;
    font.bold = font.italic = font.underline = false;
    if (modeFlags & kBold)
        font.bold = true;
    if (modeFlags & kItalic) {
        font.bold = false;
        font.italic = true;
    }
    if (modeFlags & kUnderline) {
        font.bold = font.italic = false;
        font.underline = true;
    }
    canvas->SetFont(font);
    return requested;
}

bool TxtDoc::NextLine(int reset)
{
    const int32_t lpi = kLinesPerInch[spacingIndex & 3];
    const int32_t step = canvas->PixelsPerInch() / lpi;
    x = 0;
    overstrikes = 0;
    if (reset)
        y = 0;
    else
        y = ClampToPixels(int64_t(y) + step);
    return int64_t(y) + step + topPx < pageHeight;
}

int TxtDoc::BeginDraw(Canvas *target)
{
    canvas = target;
    x = 0;
    overstrikes = 0;
    y = 0;
    modeFlags = 0;
    return SelectFont();
}
