// Rectangles and raster graphics of the PCL reader. Both become 1-bit images
// drawn dot for dot at their exact size, so rules keep their widths and bar
// codes scan.

#include "engine/readers/pcl.h"

#include "engine/pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kDecipoint = kPclInch / 720;
// Patterns and shades are laid out in dots of 1/300 inch, as the printer
// lays them out, fixed to the page so neighbouring boxes join.
constexpr int32_t kPatternDot = kPclInch / 300;
constexpr int kPatternPeriod = 16;
// Dots of a shaded rectangle's image, at most, across and down.
constexpr int kMostPatternDots = 8192;

enum Fill { kSolid = 0, kErase = 1, kShade = 2, kCrossHatch = 3, kUserPattern = 4, kCurrent = 5 };

// The shades a printer has, by the percentage asked for.
int ShadeLevel(int percent)
{
    if (percent <= 0)
        return 0;
    if (percent <= 2)
        return 2;
    static constexpr int kSteps[][2] = {{10, 10}, {20, 20}, {35, 30}, {55, 45}, {80, 70}, {99, 90}};
    for (const auto &step : kSteps)
        if (percent <= step[0])
            return step[1];
    return 100;
}

// An ordered dither: dot (x, y) of a shade is black when the matrix's value
// there lies below the shade's share of 64.
bool ShadeDot(int level, int x, int y)
{
    static constexpr uint8_t kBayer[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
        {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
        {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
    };
    return kBayer[y & 7][x & 7] * 100 < level * 64;
}

// The six cross-hatch patterns: horizontal, vertical, both diagonals, the
// square grid and the diagonal grid; lines two dots wide every 16 dots.
bool HatchDot(int pattern, int x, int y)
{
    const auto on = [](int v) {
        return ((v % kPatternPeriod) + kPatternPeriod) % kPatternPeriod < 2;
    };
    switch (pattern) {
    case 1:
        return on(y);
    case 2:
        return on(x);
    case 3:
        return on(x + y);
    case 4:
        return on(x - y);
    case 5:
        return on(x) || on(y);
    case 6:
        return on(x + y) || on(x - y);
    default:
        return false;
    }
}

} // namespace

void PclReader::RectangleCommand(const PclCommand &c)
{
    switch (c.letter) {
    case 'A':
        rectWidth_ = std::max(0, Units(c.value, unit_));
        break;
    case 'H':
        rectWidth_ = std::max(0, Units(c.value, kDecipoint));
        break;
    case 'B':
        rectHeight_ = std::max(0, Units(c.value, unit_));
        break;
    case 'V':
        rectHeight_ = std::max(0, Units(c.value, kDecipoint));
        break;
    case 'G':
        fillId_ = c.Int();
        break;
    case 'P':
        FillRectangle(c.Int());
        break;
    case 'W': // a downloaded pattern: not used
        in_.Skip(std::size_t(std::max(0.0, c.value)));
        break;
    default:
        break;
    }
}

void PclReader::FillRectangle(int pattern)
{
    Flush();
    // The rectangle's top left corner is the cursor; the cursor stays.
    const int32_t width = std::min(rectWidth_, pageWidth_ - x_);
    const int32_t height = std::min(rectHeight_, pageLength_ - y_);
    if (width <= 0 || height <= 0)
        return;
    const bool solid = pattern == kSolid || pattern == kCurrent
                       || (pattern == kShade && ShadeLevel(fillId_) == 100);
    if (solid) {
        DotImage dot;
        dot.width = 1;
        dot.height = 1;
        dot.bits = {0x80};
        DrawImage(x_, y_, width, height, dot);
        return;
    }
    // White fill cannot take ink off the sheet here, and user-defined
    // patterns are not kept: both leave the rectangle as it is.
    if (pattern != kShade && pattern != kCrossHatch)
        return;
    const int level = ShadeLevel(fillId_);
    if (pattern == kShade && level == 0)
        return;
    if (pattern == kCrossHatch && (fillId_ < 1 || fillId_ > 6))
        return;
    const int x0 = x_ / kPatternDot;
    const int y0 = y_ / kPatternDot;
    DotImage image;
    image.width = std::min((width + kPatternDot - 1) / kPatternDot, kMostPatternDots);
    image.height = std::min((height + kPatternDot - 1) / kPatternDot, kMostPatternDots);
    const std::size_t stride = std::size_t(image.Stride());
    image.bits.assign(stride * std::size_t(image.height), 0);
    for (int j = 0; j < image.height; ++j)
        for (int i = 0; i < image.width; ++i)
            if (pattern == kShade ? ShadeDot(level, x0 + i, y0 + j)
                                  : HatchDot(fillId_, x0 + i, y0 + j))
                image.bits[std::size_t(j) * stride + std::size_t(i / 8)] |=
                    uint8_t(0x80 >> (i % 8));
    DrawImage(x_, y_, width, height, image);
}

void PclReader::DrawImage(int32_t x, int32_t y, int32_t width, int32_t height,
                          const DotImage &image)
{
    StartSheetIfNeeded();
    const auto across = [this](int32_t units) {
        return ClampWholePixels(int64_t(doc_.leftPx) + PxX(units));
    };
    const auto down = [this](int32_t units) {
        return ClampWholePixels(int64_t(doc_.topPx) + PxY(units));
    };
    const int32_t left = across(x);
    const int32_t top = down(y);
    // A rule thinner than a device pixel still shows, one pixel wide.
    const int32_t right = std::max(across(x + width), left + 1);
    const int32_t bottom = std::max(down(y + height), top + 1);
    doc_.canvas->DrawDots(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), image);
    drawnRight_ = std::max(drawnRight_, right - doc_.leftPx);
    lineDone_ = true;
}
