// Character tables: the italic table, the configured code page, the national
// character sets of ESC R, and user-defined characters (drawn with the font).

#include "engine/readers/escp.h"
#include "engine/readers/escpcommon.h"

#include <cstring>

using namespace escp;

namespace {

// The twelve places a national character set changes, and what they show
// there in code page 852; a letter the code page lacks becomes its base letter.
constexpr char kNationalPlaces[] = "#$@[\\]^`{|}~";
constexpr int kCountries = 8;
const uint8_t kNational[kCountries][12] = {
    {'#', '$', '@', '[', '\\', ']', '^', '`', '{', '|', '}', '~'},         // USA
    {'#', '$', 'a', 0xF8, 0x87, 0xF5, '^', '`', 0x82, 'u', 'e', 0xF9},     // France
    {'#', '$', 0xF5, 0x8E, 0x99, 0x9A, '^', '`', 0x84, 0x94, 0x81, 0xE1},  // Germany
    {'#', '$', '@', '[', '\\', ']', '^', '`', '{', '|', '}', '~'},         // UK (no pound)
    {'#', '$', '@', 'A', 'O', 'A', '^', '`', 'a', 'o', 'a', '~'},          // Denmark
    {'#', 0xCF, 0x90, 0x8E, 0x99, 'A', 0x9A, 0x82, 0x84, 0x94, 'a', 0x81}, // Sweden
    {'#', '$', '@', 0xF8, '\\', 0x82, '^', 'u', 'a', 'o', 'e', 'i'},       // Italy
    {'P', '$', '@', '!', 'N', '?', '^', '`', 0xF9, 'n', '}', '~'},         // Spain
};

} // namespace

bool EscpReader::TableCommand(int c)
{
    int n = 0;
    switch (c) {
    case 't':
        if (Param(&n))
            table_ = (n == 0 || n == '0') ? 0 : 1;
        return true;
    case 'R':
        if (Param(&n))
            country_ = n < kCountries ? n : 0;
        return true;
    case '6':
        upperControls_ = false;
        return true;
    case '7':
        upperControls_ = true;
        return true;
    case '&': { // user-defined characters: drawn with the font instead
        int first = 0, last = 0;
        if (!Param(&n) || !Param(&first) || !Param(&last))
            return true;
        for (int code = first; code <= last; ++code) {
            int left = 0, columns = 0, right = 0;
            if (!Param(&left) || !Param(&columns) || !Param(&right))
                break;
            const std::size_t skip = 3 * std::size_t(columns);
            Need(skip);
            pos_ += std::min(skip, buffer_.size() - pos_);
        }
        return true;
    }
    default:
        return false;
    }
}

namespace {

// What a national character set shows at c, in code page 852.
uint8_t National(int country, uint8_t c)
{
    if (const char *at = std::strchr(kNationalPlaces, c); at && c != 0)
        return kNational[country][at - kNationalPlaces];
    return c;
}

} // namespace

void EscpReader::TextRun(uint8_t first)
{
    Character(first);
    if (lineDone_ || table_ == 0 || items_.empty())
        return;
    // The bytes after it that print in the same style go onto the same item
    // a run at a time: one table and one item check per run, not per byte.
    Item &last = items_.back();
    const int32_t cell = Cell();
    if (last.dots || last.cell != cell || last.x + last.width != x_)
        return;
    const uint8_t *table = TableTo852(doc_.codePage);
    const std::size_t end = buffer_.size();
    std::size_t at = pos_;
    while (at < end && x_ + cell <= rightMargin_) {
        auto c = static_cast<uint8_t>(buffer_[at]);
        if (c < 32 || c == 127)
            break;
        c = c >= 128 ? table[c] : country_ != 0 ? National(country_, c) : c;
        last.text += char(c);
        x_ += cell;
        ++at;
    }
    last.width += int32_t(at - pos_) * cell;
    pos_ = at;
}

void EscpReader::Character(uint8_t c)
{
    Style style = style_;
    if (table_ == 0 && c >= 128) {
        // The italic table: the upper half repeats the lower one in italics,
        // and 128..159 are control codes unless ESC 6 made them printable.
        const uint8_t low = c & 0x7F;
        if (low < 32 && upperControls_) {
            Control(low);
            return;
        }
        style.italic = true;
        c = low < 32 || low == 127 ? ' ' : low;
    } else if (c >= 128) {
        c = TableTo852(doc_.codePage)[c];
    }
    if (c < 128)
        c = National(country_, c);
    Print(c, style);
}
