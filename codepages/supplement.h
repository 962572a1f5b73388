#pragma once

// Characters that printers' tables hold and code page 852 lacks, and the
// character a text byte stands for in either table (TextTable). A canvas
// draws a font whose table is the supplement with these characters.

#include "platform/canvas.h"

#include <cstdint>

// The character byte stands for in table; a supplement byte past its last
// character stands for a space.
char16_t TextToUnicode(TextTable table, unsigned char byte);

// Where c lies in code page 852, or in the supplement; -1 where it does not.
int Cp852ByteOf(char16_t c);
int SupplementByteOf(char16_t c);

// A character as a canvas receives it: a byte and the table it indexes. A
// character neither table holds becomes a question mark.
struct TableByte {
    uint8_t byte = '?';
    TextTable table = TextTable::Cp852;
};
TableByte TableByteOf(char16_t c);

// The DOS graphics table's characters at 0xB0 to 0xDF (single and double box
// pieces, shades, blocks), as printers and code page 895 hold them; 0 for any
// other byte.
char16_t DosGraphicsToUnicode(unsigned char byte);
