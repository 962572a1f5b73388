#pragma once

// Device-pixel arithmetic shared by the engine's units. Margins, line sizes and
// positions can come unchecked from the INI file, so results are clamped to
// the 32-bit range instead of overflowing.

#include <cstdint>

// v truncated toward zero, clamped to the 32-bit range (NaN gives the minimum).
int32_t ClampToPixels(long double v);

// Millimetres to device pixels: the integer product first, then times 1/25.4
// in double precision, truncated.
int32_t MillimetresToPixels(int32_t millimetres, int32_t dotsPerInch);
