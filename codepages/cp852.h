#pragma once

// Code page 852 (DOS Latin 2) to Unicode.

#include <QString>

#include <string_view>

// The character a code page 852 byte stands for. Bytes 0x01 to 0x1F give the
// DOS screen symbols (smileys, card suits, arrows) and 0x00 a space, so that
// every byte that reaches a canvas fills one visible character cell.
char16_t Cp852ToUnicode(unsigned char byte);

// The text of code page 852 bytes, one character per byte.
QString Cp852ToString(std::string_view cp852);
