// Character tables: the italic table, the configured code page, the national
// character sets of ESC R, and user-defined characters (drawn with the font).

#include "engine/readers/escp.h"
#include "engine/readers/escpcommon.h"

#include "codepages/supplement.h"

#include <cstring>

using namespace escp;

namespace {

// The twelve places a national character set changes, and what it shows there.
constexpr char kNationalPlaces[] = "#$@[\\]^`{|}~";
constexpr int kCountries = 8;
const char16_t kNational[kCountries][12] = {
    {u'#', u'$', u'@', u'[', u'\\', u']', u'^', u'`', u'{', u'|', u'}', u'~'}, // USA
    {u'#', u'$', u'à', u'°', u'ç', u'§', u'^', u'`', u'é', u'ù', u'è', u'¨'},  // France
    {u'#', u'$', u'§', u'Ä', u'Ö', u'Ü', u'^', u'`', u'ä', u'ö', u'ü', u'ß'},  // Germany
    {u'£', u'$', u'@', u'[', u'\\', u']', u'^', u'`', u'{', u'|', u'}', u'~'}, // UK
    {u'#', u'$', u'@', u'Æ', u'Ø', u'Å', u'^', u'`', u'æ', u'ø', u'å', u'~'},  // Denmark
    {u'#', u'¤', u'É', u'Ä', u'Ö', u'Å', u'Ü', u'é', u'ä', u'ö', u'å', u'ü'},  // Sweden
    {u'#', u'$', u'@', u'°', u'\\', u'é', u'^', u'ù', u'à', u'ò', u'è', u'ì'}, // Italy
    {u'₧', u'$', u'@', u'¡', u'Ñ', u'¿', u'^', u'`', u'¨', u'ñ', u'}', u'~'},  // Spain
};

} // namespace

bool EscpReader::TableCommand(int c)
{
    int n = 0;
    switch (c) {
    case 't':
        if (Param(&n))
            table_ = (n == 0 || n == '0') ? 0 : 1;
        ChooseGlyphs();
        return true;
    case 'R':
        if (Param(&n))
            country_ = n < kCountries ? n : 0;
        ChooseGlyphs();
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

// What the national character set of country shows at c.
char16_t National(int country, uint8_t c)
{
    if (const char *at = std::strchr(kNationalPlaces, c); at && c != 0)
        return kNational[country][at - kNationalPlaces];
    return c;
}

} // namespace

void EscpReader::ChooseGlyphs()
{
    const uint8_t *table = TableTo852(doc_.codePage);
    for (int c = 0; c < 256; ++c) {
        char16_t shown = 0;
        if (c < 128)
            shown = National(country_, uint8_t(c));
        else if (table_ != 0 && doc_.codePage == CodePage::Kamenicky)
            // Code page 895 keeps the printer's graphics table here, box
            // pieces that 852 has letters in place of.
            shown = DosGraphicsToUnicode(uint8_t(c));
        if (shown == 0) {
            glyphs_[c] = {table[c], false};
            continue;
        }
        const TableByte b = TableByteOf(shown);
        glyphs_[c] = {b.byte, b.table == TextTable::Supplement};
    }
}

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
    // First how far the run goes (up to a control code, a character of the
    // other table, or the right margin), then its characters in one piece.
    const std::size_t fits =
        x_ + cell <= rightMargin_ ? std::size_t((rightMargin_ - x_) / cell) : 0;
    const std::size_t end = std::min(buffer_.size(), pos_ + fits);
    const auto *bytes = reinterpret_cast<const uint8_t *>(buffer_.data());
    std::size_t at = pos_;
    while (at < end) {
        const uint8_t c = bytes[at];
        if (c < 32 || c == 127 || glyphs_[c].supplement != last.style.supplement)
            break;
        ++at;
    }
    const std::size_t n = at - pos_;
    const std::size_t had = last.text.size();
    last.text.resize(had + n);
    for (std::size_t i = 0; i < n; ++i)
        last.text[had + i] = char(glyphs_[bytes[pos_ + i]].byte);
    x_ += int32_t(n) * cell;
    last.width += int32_t(n) * cell;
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
    }
    style.supplement = glyphs_[c].supplement;
    Print(glyphs_[c].byte, style);
}
