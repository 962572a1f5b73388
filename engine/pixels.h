#pragma once

// Device-pixel arithmetic shared by the engine's units. Margins, line sizes and
// positions can come unchecked from the INI file, so results are clamped to
// the 32-bit range instead of overflowing.

#include <algorithm>
#include <cstdint>
#include <limits>

// v truncated toward zero, clamped to the 32-bit range (NaN gives the minimum).
int32_t ClampToPixels(long double v);
// v clamped to the 32-bit range. The readers' positions are whole numbers:
// kept in integers they need no extended-precision arithmetic, which costs
// far more than the integer kind on every line drawn.
inline int32_t ClampWholePixels(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// Millimetres to device pixels: the integer product first, then times 1/25.4
// in double precision, truncated.
int32_t MillimetresToPixels(int32_t millimetres, int32_t dotsPerInch);
