#pragma once

// The fixed tables of the document engine: which bytes are control characters
// and what they do, which bytes count as blank after a form feed, the
// lines-per-inch steps, the styles' default sizes and the stretch factors of
// graphic mode. The code page translations live in codepages/.

#include <cstdint>

// One entry per byte 0..31. 0: the byte is text. 9, 13 and 14 hold their own
// code and have an action of their own; below 0x80 a mask toggled into the
// mode flags; 0x80 and above, 0x80 plus the spacing index to set.
extern const uint8_t kControlTable[32];

// One flag per byte 0..32: bytes that may follow the last form feed without
// anything being left to print. The space (32) is not blank.
extern const bool kBlankSet[33];

// Lines per inch by spacing index (its low two bits).
extern const int32_t kLinesPerInch[4];

// Points of each type style (PICA .. BIG) when its font entry gives no size
// of its own ("PICA=Arial" reads as size 0).
extern const int32_t kDefaultFontSizes[7];

struct StretchFactor {
    double width;
    double height;
};

// Graphic mode: width and height factors by requested slot (PICA .. BIG). The
// CONDENS entry holds 16.6 characters per inch; kCondens17Width replaces it at
// 17 characters per inch.
extern const StretchFactor kStretchFactors[7];
extern const double kCondens17Width;
