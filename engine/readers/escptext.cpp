// Text and type styles: pitch, condensed, double width and height, emphasis,
// super- and subscript, the style each chooses, and the characters of a line
// collected into runs of one style.

#include "engine/readers/escp.h"
#include "engine/readers/escpcommon.h"

using namespace escp;

// Picks a style slot from the pitch class and the size flags, checking them in a fixed order:
// double height comes first (BIG with graphic mode or double width, otherwise HIGH), then graphic
// mode forces PICA, then double width gives WIDE, and only then does cpi decide; 10 cpi and any
// unlisted value fall to PICA.
int EscpStyleSlot(int cpi, bool doubleWidth, bool doubleHeight, bool graphicMode)
{
    using namespace Slot;
    if (doubleHeight)
        return graphicMode || doubleWidth ? BIG : HIGH;
    if (graphicMode)
        return PICA;
    if (doubleWidth)
        return WIDE;
    switch (cpi) {
    case 12:
        return ELITE;
    case 15:
    case 17:
        return CONDENS;
    case 20:
        return NARROW;
    default:
        return PICA;
    }
}

bool EscpReader::StyleCommand(int c)
{
    // Both the byte 1 and the digit '1' switch a setting on; any other value, 0 and '0' included,
    // switches it off.
    auto onOff = [](int n) { return n == 1 || n == '1'; };
    int n = 0;
    switch (c) {
    case 'P':
        style_.pitch = 10;
        return true;
    case 'M':
        style_.pitch = 12;
        return true;
    case 'g':
        style_.pitch = 15;
        return true;
    case 15:
        style_.condensed = true;
        return true;
    case 14:
        style_.doubleWidthLine = true;
        return true;
    case 'W':
        if (Param(&n))
            style_.doubleWidth = onOff(n);
        return true;
    case 'w':
        if (Param(&n))
            style_.doubleHeight = onOff(n);
        return true;
    case '!':
        if (Param(&n)) {
            // Bit 0 chooses 12 or 10 pitch, so ESC ! also ends 15 pitch. For example, n = 5 gives
            // 12 pitch, condensed.
            style_.pitch = (n & 1) ? 12 : 10;
            style_.condensed = n & 4;
            style_.bold = n & 8;
            style_.doubleStrike = n & 16;
            style_.doubleWidth = n & 32;
            style_.italic = n & 64;
            style_.underline = n & 128;
        }
        return true;
    case 'E':
        style_.bold = true;
        return true;
    case 'F':
        style_.bold = false;
        return true;
    case 'G':
        style_.doubleStrike = true;
        return true;
    case 'H':
        style_.doubleStrike = false;
        return true;
    case '4':
        style_.italic = true;
        return true;
    case '5':
        style_.italic = false;
        return true;
    case '-':
        if (Param(&n))
            style_.underline = onOff(n);
        return true;
    case 'S':
        // 0 or '0' selects script 1 and 1 or '1' selects 2; any other value keeps the current
        // script.
        if (Param(&n))
            style_.script = (n == 0 || n == '0') ? 1 : (onOff(n) ? 2 : style_.script);
        return true;
    case 'T':
        style_.script = 0;
        return true;
    case 'r': // the ribbon's colour for what follows
        if (Param(&n))
            colour_ = n & 7;
        return true;
    default:
        return false;
    }
}

int EscpReader::CpiClass() const
{
    // 15 pitch ignores condensed. Condensed 12 pitch becomes 20 and condensed 10 becomes 17.
    if (style_.pitch == 15)
        return 15;
    if (style_.condensed)
        return style_.pitch == 12 ? 20 : 17;
    return style_.pitch;
}

// This ignores condensed and double width; ESC l and ESC Q set margins in these cells.
int32_t EscpReader::BaseCell() const { return kInch / style_.pitch; }

int32_t EscpReader::Cell() const
{
    // 17.14 and 20 cpi: 7/120 and 1/20 inch.
    int32_t cell;
    switch (CpiClass()) {
    case 17:
        cell = 7 * kInch / 120;
        break;
    case 20:
        cell = kInch / 20;
        break;
    default:
        cell = BaseCell();
        break;
    }
    // Double width doubles the class's cell, so 17 cpi becomes 14/120 inch.
    return style_.doubleWidth || style_.doubleWidthLine ? 2 * cell : cell;
}

void EscpReader::Print(uint8_t cp852, const Style &style)
{
    const int32_t cell = Cell();
    // The x_ > leftMargin_ test lets a cell wider than the whole line print once rather than feed
    // lines without end.
    if (x_ + cell > rightMargin_ && x_ > leftMargin_) {
        // Past the right margin the printer starts a new line by itself.
        Feed(lineSpacing_, true);
        lineDone_ = true;
    }
    Item *last = items_.empty() ? nullptr : &items_.back();
    // A new run starts after graphics, on a style or cell change, or when x_ has moved away from
    // the run's end, for example after ESC $.
    if (!last || last->dots || !(last->style == style) || last->cell != cell
        || last->x + last->width != x_) {
        // At the item limit the character is dropped but x_ still advances, so later positions
        // stay where they would be.
        if (items_.size() >= kMaxLineItems) {
            x_ += cell;
            return;
        }
        Item item;
        item.x = x_;
        item.style = style;
        item.cpi = CpiClass();
        item.cell = cell;
        items_.push_back(std::move(item));
        last = &items_.back();
    }
    last->text += char(cp852);
    last->width += cell;
    x_ += cell;
}
