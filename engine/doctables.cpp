#include "engine/doctables.h"

const uint8_t kControlTable[32] = {
    0x00, 0x01, 0x10, 0x02, 0x20, 0x00, 0x00, 0x00, // NUL SOH STX ETX EOT ENQ ACK BEL
    0x00, 0x09, 0x00, 0x00, 0x00, 0x0D, 0x0E, 0x04, // BS  HT  LF  VT  FF  CR  SO  SI
    0x08, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, // DLE DC1 DC2 DC3 DC4 NAK SYN ETB
    0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x81, 0x82, // CAN EM  SUB ESC FS  GS  RS  US
};

const bool kBlankSet[33] = {
    true,  true,  true,  true,  true,  false, false, false, // 0..7
    true,  true,  true,  false, true,  true,  true,  true,  // 8..15
    true,  false, false, true,  false, false, false, false, // 16..23
    false, false, true,  false, false, true,  true,  true,  // 24..31
    false,                                                  // 32, the space
};

const int32_t kLinesPerInch[4] = {6, 8, 4, 6};

const int32_t kDefaultFontSizes[7] = {12, 10, 7, 6, 12, 24, 24};

const StretchFactor kStretchFactors[7] = {
    {1.0, 1.0},                // PICA
    {0.8333333333333334, 1.0}, // ELITE, 5/6
    {0.6, 1.0},                // CONDENS at 16.6 cpi
    {0.5, 1.0},                // NARROW
    {2.0, 1.0},                // WIDE
    {0.5, 1.0},                // HIGH, half of BIG
    {1.0, 1.0},                // BIG
};

const double kCondens17Width = 0.5882352941176471; // 10/17
