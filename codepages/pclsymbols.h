#pragma once

// The symbol sets a laser printer file may select, as code page 852 bytes:
// the canvas draws 852, so every set is read through a table into it.

#include <cstdint>

// A symbol set's identifier: its number times 32 plus its letter's place
// after '@' (10U is 341), as the printer language itself counts them.
constexpr int PclSymbolSetId(int number, char letter) { return number * 32 + (letter - '@'); }

// The upper half (bytes 0x80 to 0xFF) of the set id in code page 852, a 0
// where the set has no character to print. *upper becomes nullptr for PC-852,
// whose bytes are drawn as they are. A set not known here is read as the
// nearest known one: 7-bit national sets as ASCII, other ISO sets as Latin 1,
// other PC sets as PC-8; false only for sets with no near one (the caller
// keeps its default).
bool PclSymbolSetTo852(int id, const uint8_t **upper);
