#include "codepages/supplement.h"

#include "codepages/cp852.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// The supplement, in a fixed order: a byte names the same character in every
// document, so recorded text reads the same wherever it is drawn.
constexpr char16_t kSupplement[] = {
    // Box pieces mixing single and double lines, and the half blocks.
    u'╡', u'╢', u'╖', u'╕', u'╜', u'╛', u'╞', u'╟', u'╧', u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓',
    u'╫', u'╪', u'▌', u'▐',
    // Letters and signs of the national character sets.
    u'à', u'è', u'ì', u'ò', u'ù', u'ê', u'£', u'¥', u'¢', u'₧', u'Æ', u'æ', u'Å', u'å', u'Ø', u'ø',
    u'Ñ', u'ñ', u'¡', u'¿'};

// clang-format off
constexpr char16_t kDosGraphics[48] = {
    u'░', u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐',
    u'└', u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'╧',
    u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘', u'┌', u'█', u'▄', u'▌', u'▐', u'▀',
};
// clang-format on

constexpr unsigned char kDosGraphicsFirst = 0xB0;

} // namespace

char16_t TextToUnicode(TextTable table, unsigned char byte)
{
    if (table == TextTable::Cp852)
        return Cp852ToUnicode(byte);
    return byte < std::size(kSupplement) ? kSupplement[byte] : u' ';
}

int Cp852ByteOf(char16_t c)
{
    // Built once: the inverse of the 256 characters of code page 852. Where
    // two bytes show one character (a space, the section sign), the upper
    // one wins: the lower are DOS screen symbols for control codes.
    static const auto inverse = [] {
        std::array<std::pair<char16_t, uint8_t>, 256> pairs{};
        for (int byte = 0; byte < 256; ++byte)
            pairs[std::size_t(byte)] = {Cp852ToUnicode(uint8_t(byte)), uint8_t(255 - byte)};
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }();
    const auto at = std::lower_bound(inverse.begin(), inverse.end(), std::pair(c, uint8_t(0)));
    return at != inverse.end() && at->first == c ? 255 - at->second : -1;
}

int SupplementByteOf(char16_t c)
{
    const auto at = std::find(std::begin(kSupplement), std::end(kSupplement), c);
    return at == std::end(kSupplement) ? -1 : int(at - std::begin(kSupplement));
}

TableByte TableByteOf(char16_t c)
{
    if (const int byte = Cp852ByteOf(c); byte >= 0)
        return {uint8_t(byte), TextTable::Cp852};
    if (const int byte = SupplementByteOf(c); byte >= 0)
        return {uint8_t(byte), TextTable::Supplement};
    return {};
}

char16_t DosGraphicsToUnicode(unsigned char byte)
{
    if (byte < kDosGraphicsFirst || byte >= kDosGraphicsFirst + std::size(kDosGraphics))
        return 0;
    return kDosGraphics[byte - kDosGraphicsFirst];
}
