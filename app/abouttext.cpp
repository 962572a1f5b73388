#include "app/abouttext.h"

#include <array>

namespace {

// The about line is kept in the program's data scrambled: 128 bytes, each
// UTF-8 byte of the text XOR a one-byte key, the rest of the room the key
// itself (zero once restored).
constexpr unsigned char kAboutKey = 0xA7;
constexpr std::size_t kAboutRoom = 128;

template <std::size_t N>
constexpr std::array<unsigned char, kAboutRoom> Scramble(const char8_t (&text)[N])
{
    static_assert(N <= kAboutRoom, "the about text must fit its 128 bytes");
    std::array<unsigned char, kAboutRoom> out{};
    for (std::size_t i = 0; i < kAboutRoom; ++i)
        out[i] = static_cast<unsigned char>((i + 1 < N ? text[i] : 0) ^ kAboutKey);
    return out;
}

constexpr auto kAboutScrambled =
    Scramble(u8"Velotyp " VELOTYP_VERSION " \u00a9 2026 t\u00edm Velotyp");

} // namespace

QString AboutText()
{
    std::array<char, kAboutRoom> plain{};
    for (std::size_t i = 0; i < kAboutRoom; ++i)
        plain[i] = static_cast<char>(kAboutScrambled[i] ^ kAboutKey);
    return QString::fromUtf8(plain.data(), qstrnlen(plain.data(), kAboutRoom));
}
