#pragma once

// The code pages a print file's text can be in, and the one translation of
// each into code page 852, the text every canvas receives.

#include <cstdint>

// The values are those of [System] Codepage.
enum class CodePage : int32_t {
    Windows1250 = 0, // "Ansi"
    Latin2 = 852,
    Kamenicky = 895,
};

// 256 bytes: what each byte of text in page is in code page 852. Bytes below
// 0x80 map to themselves; Latin 2, and any value that is none of the three,
// maps every byte to itself.
const uint8_t *TableTo852(CodePage page);
