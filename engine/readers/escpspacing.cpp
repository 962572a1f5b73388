// Spacing and positioning: line spacing, form length and the skip over the
// perforation, left and right margins, absolute and relative positions,
// horizontal and vertical tabs, and the ESC ( commands that set units and
// move the paper.

#include "engine/readers/escp.h"
#include "engine/readers/escpcommon.h"

using namespace escp;

int32_t EscpReader::FineFeed() const
{
    // Once ESC ( U has set a unit, ESC 3 and ESC J count in it, as ESC/P2
    // printers do.
    if (unitV_.den != 0 && unitV_.num % unitV_.den == 0)
        return unitV_.num / unitV_.den;
    return kInch / (pins_ == kNinePins ? 216 : 180);
}

bool EscpReader::SpacingCommand(int c)
{
    int n = 0;
    switch (c) {
    case '0':
        lineSpacing_ = kInch / 8;
        return true;
    case '1':
        lineSpacing_ = 7 * kInch / 72;
        return true;
    case '2':
        lineSpacing_ = kDefaultSpacing;
        return true;
    case '3':
        if (Param(&n))
            lineSpacing_ = n * FineFeed();
        return true;
    case 'A':
        if (Param(&n))
            lineSpacing_ = n * (kInch / (pins_ == kNinePins ? 72 : 60));
        return true;
    case '+':
        if (Param(&n))
            lineSpacing_ = n * (kInch / 360);
        return true;
    case 'J':
        if (Param(&n) && n > 0) {
            Feed(n * FineFeed(), false);
            lineDone_ = true;
        }
        return true;
    case 'C':
        if (Param(&n)) {
            if (n == 0) {
                if (Param(&n) && n >= 1 && n * kInch <= kMaxFormLength) {
                    formLength_ = n * kInch;
                    bottomMargin_ = 0;
                }
            } else if (lineSpacing_ > 0) {
                formLength_ = n * lineSpacing_;
                bottomMargin_ = 0;
            }
        }
        return true;
    case 'N':
        if (Param(&n) && n > 0 && lineSpacing_ > 0 && n * lineSpacing_ < formLength_)
            bottomMargin_ = n * lineSpacing_;
        return true;
    case 'O':
        bottomMargin_ = 0;
        return true;
    case 'l':
        if (Param(&n) && n * BaseCell() < rightMargin_) {
            leftMargin_ = n * BaseCell();
            x_ = std::max(x_, leftMargin_);
        }
        return true;
    case 'Q':
        if (Param(&n) && n * BaseCell() > leftMargin_)
            rightMargin_ = n * BaseCell();
        return true;
    case '$': {
        int high = 0;
        if (Param(&n) && Param(&high)) {
            const int32_t to = leftMargin_ + Horizontal(n + 256 * high, kInch / 60);
            if (to < rightMargin_)
                x_ = to;
        }
        return true;
    }
    case '\\': {
        int high = 0;
        if (Param(&n) && Param(&high)) {
            const int32_t by = int16_t(uint16_t(n + 256 * high)); // signed
            const int32_t to = x_ + Horizontal(by, kInch / (pins_ == kNinePins ? 120 : 180));
            if (to >= leftMargin_ && to < rightMargin_)
                x_ = to;
        }
        return true;
    }
    case 'D': {
        std::vector<int32_t> stops;
        const int32_t cell = Cell();
        for (std::size_t i = 0; i < kMaxTabs; ++i) {
            if (!Param(&n) || n == 0)
                break;
            if (stops.empty() || n * cell > stops.back())
                stops.push_back(n * cell);
        }
        tabs_ = std::move(stops);
        defaultTabs_ = false;
        return true;
    }
    case 'B': {
        std::vector<int32_t> stops;
        for (std::size_t i = 0; i < kMaxVerticalTabs; ++i) {
            if (!Param(&n) || n == 0)
                break;
            if (stops.empty() || n * lineSpacing_ > stops.back())
                stops.push_back(n * lineSpacing_);
        }
        verticalTabs_ = std::move(stops);
        return true;
    }
    case 'b': { // vertical tabs of a channel: up to 16 stops and NUL, unused
        int channel = 0;
        std::size_t stops = 0;
        if (Param(&channel))
            while (stops++ < kMaxVerticalTabs && Param(&n) && n != 0)
                continue;
        return true;
    }
    case '(': { // extended commands: a letter and a 16-bit length
        int low = 0, high = 0;
        if (Param(&n) && Param(&low) && Param(&high))
            Extended(n, std::size_t(low) + 256 * std::size_t(high));
        return true;
    }
    default:
        return false;
    }
}

// ESC ( x nL nH and the n parameter bytes. Units, page length and vertical
// moves are kept; the rest is skipped by its length.
void EscpReader::Extended(int command, std::size_t length)
{
    if (command == 'R' && RemoteCommand(length))
        return;
    uint8_t p[8] = {};
    const std::size_t kept = std::min(length, sizeof p);
    for (std::size_t i = 0; i < kept; ++i) {
        const int b = Byte();
        if (b < 0)
            return;
        p[i] = uint8_t(b);
    }
    Need(length - kept);
    pos_ += std::min(length - kept, buffer_.size() - pos_);
    const auto word = [&p](int at) { return int(p[at]) + 256 * int(p[at + 1]); };
    // ESC/P2 sends positions of ESC ( c, V and v in 2 or, with twice the
    // length, 4 bytes each.
    const auto value = [&p, length](int index) {
        if (length == 8)
            return int32_t(uint32_t(p[4 * index]) | uint32_t(p[4 * index + 1]) << 8
                           | uint32_t(p[4 * index + 2]) << 16 | uint32_t(p[4 * index + 3]) << 24);
        return int32_t(int16_t(uint16_t(int(p[2 * index]) + 256 * int(p[2 * index + 1]))));
    };
    switch (command) {
    case 'G': // graphics mode: ESC i draws raster images
        rasterGraphics_ = length == 1 && p[0] == 1;
        break;
    case 'D': // raster resolution: v / r and h / r inch
        if (length == 4 && word(0) > 0) {
            const int64_t down = int64_t(kInch) * p[2];
            const int64_t across = int64_t(kInch) * p[3];
            if (down > 0 && across > 0 && down % word(0) == 0 && across % word(0) == 0) {
                rasterStepV_ = int32_t(down / word(0));
                rasterStepH_ = int32_t(across / word(0));
            }
        }
        break;
    case 'U':
        // One unit for both directions in 1/3600 inch, or a base with
        // vertical and horizontal units in its parts.
        if (length == 1 && p[0] > 0) {
            unitV_ = {kInch * p[0], 3600};
            unitH_ = {kInch * p[0], 3600};
        } else if (length == 5 && word(3) > 0 && p[1] > 0 && p[2] > 0) {
            unitV_ = {kInch * p[1], word(3)};
            unitH_ = {kInch * p[2], word(3)};
        }
        break;
    case 'C': // page length in units
        if (length == 2 || length == 4) {
            const int32_t to = Vertical(word(0), kInch / 360);
            if (to > 0 && to <= kMaxFormLength) {
                formLength_ = to;
                bottomMargin_ = 0;
            }
        }
        break;
    case 'c': // top and bottom margins from the top of the form
        if (length == 4 || length == 8) {
            const int32_t top = Vertical(value(0), kInch / 360);
            const int32_t bottom = Vertical(value(1), kInch / 360);
            if (top >= 0 && bottom > top && bottom <= formLength_) {
                topMargin_ = top;
                pageBottom_ = bottom;
                if (y_ < topMargin_ && !sheetStarted_ && items_.empty())
                    y_ = topMargin_;
            }
        }
        break;
    case 'V': // absolute vertical position from the top of the form, forward only
        if (length == 2 || length == 4) {
            const int32_t to = Vertical(word(0), kInch / 360);
            if (to > y_ && to < formLength_) {
                Feed(to - y_, false);
                lineDone_ = true;
            }
        }
        break;
    case 'v': // relative vertical move, back up as far as the top margin
        if (length == 2 || length == 4) {
            const int32_t by = Vertical(value(0), kInch / 360);
            if (by > 0) {
                Feed(by, false);
                lineDone_ = true;
            } else if (by < 0) {
                EndLine();
                y_ = std::max(topMargin_, y_ + by);
                lineDone_ = true;
            }
        }
        break;
    default:
        break;
    }
}

namespace {

// A move of n steps of unit, or of defaultUnit while none is set; a huge
// unit stays far inside the 32-bit range (no form is that long).
int32_t Steps(int32_t n, int32_t num, int32_t den, int32_t defaultUnit)
{
    const int64_t units = den == 0 ? int64_t(n) * defaultUnit : int64_t(n) * num / den;
    constexpr int64_t kFar = int64_t(1) << 30;
    return int32_t(std::clamp(units, -kFar, kFar));
}

} // namespace

int32_t EscpReader::Horizontal(int32_t n, int32_t defaultUnit) const
{
    return Steps(n, unitH_.num, unitH_.den, defaultUnit);
}

int32_t EscpReader::Vertical(int32_t n, int32_t defaultUnit) const
{
    return Steps(n, unitV_.num, unitV_.den, defaultUnit);
}
