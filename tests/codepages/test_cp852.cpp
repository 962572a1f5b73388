/*
 * Tests Cp852ToUnicode, which turns one code page 852 byte into one UTF-16 unit, and
 * Cp852ToString, which applies it byte by byte. The tests check hand-picked Slovak letters and
 * frame pieces, and compare bytes 0x80 to 0xFF with the system's IBM852 decoder. They also check
 * that every byte gives a visible glyph and that a string keeps its length.
 */
#include "codepages/cp852.h"

#include <gtest/gtest.h>

#include <QChar>
#include <QStringDecoder>

namespace {

struct Letter {
    unsigned char byte;
    char16_t unicode;
};

// The Slovak letters, both cases, and a few symbols print files draw frames with.
constexpr Letter kLetters[] = {
    {0xA0, u'á'}, {0xB5, u'Á'}, {0x84, u'ä'}, {0x8E, u'Ä'}, {0x9F, u'č'}, {0xAC, u'Č'},
    {0xD4, u'ď'}, {0xD2, u'Ď'}, {0x82, u'é'}, {0x90, u'É'}, {0xA1, u'í'}, {0xD6, u'Í'},
    {0x92, u'ĺ'}, {0x91, u'Ĺ'}, {0x96, u'ľ'}, {0x95, u'Ľ'}, {0xE5, u'ň'}, {0xD5, u'Ň'},
    {0xA2, u'ó'}, {0xE0, u'Ó'}, {0x93, u'ô'}, {0xE2, u'Ô'}, {0xEA, u'ŕ'}, {0xE8, u'Ŕ'},
    {0xE7, u'š'}, {0xE6, u'Š'}, {0x9C, u'ť'}, {0x9B, u'Ť'}, {0xA3, u'ú'}, {0xE9, u'Ú'},
    {0xEC, u'ý'}, {0xED, u'Ý'}, {0xA7, u'ž'}, {0xA6, u'Ž'}, {0x85, u'ů'}, {0xD8, u'ě'},
    {0xC4, u'─'}, {0xB3, u'│'}, {0xDA, u'┌'}, {0xC9, u'╔'}, {0xDB, u'█'}, {0xFF, 0x00A0},
    {0x41, u'A'}, {0x7E, u'~'}, {0x20, u' '},
};

TEST(Cp852, SlovakLettersAndFrames)
{
    for (const Letter &l : kLetters)
        EXPECT_EQ(Cp852ToUnicode(l.byte), l.unicode) << "byte " << int(l.byte);
}

TEST(Cp852, UpperHalfMatchesTheSystemConverter)
{
    QStringDecoder system("IBM852");
    if (!system.isValid())
        GTEST_SKIP() << "no IBM852 converter on this system";
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const char in = char(byte);
        const QString expected = system(QByteArrayView(&in, 1));
        // The comparison needs exactly one UTF-16 unit per byte; anything else stops the test
        // rather than comparing the wrong unit.
        ASSERT_EQ(expected.size(), 1);
        if (expected[0] == QChar::ReplacementCharacter)
            continue; // ICU leaves 0xAA (the not sign) unmapped
        EXPECT_EQ(Cp852ToUnicode(static_cast<unsigned char>(byte)), expected[0].unicode())
            << "byte " << byte;
    }
}

TEST(Cp852, EveryByteIsAVisibleCharacter)
{
    // Control characters would be drawn as nothing and shift the columns.
    for (int byte = 0; byte < 256; ++byte) {
        const QChar ch(Cp852ToUnicode(static_cast<unsigned char>(byte)));
        EXPECT_NE(ch.category(), QChar::Other_Control) << "byte " << byte;
    }
    // Control bytes map to glyphs instead, such as 0x01 to a smiling face; 0x00 becomes a plain
    // space.
    EXPECT_EQ(Cp852ToUnicode(0x00), u' ');
    EXPECT_EQ(Cp852ToUnicode(0x01), u'☺');
    EXPECT_EQ(Cp852ToUnicode(0x1B), u'←');
    EXPECT_EQ(Cp852ToUnicode(0x7F), u'⌂');
}

TEST(Cp852, StringKeepsOneCharacterPerByte)
{
    // The explicit length of 7 keeps the NUL from ending the string; it comes out as a space and
    // 0x0C as ♀, so seven bytes give seven characters.
    const std::string bytes("\x9F\xE7\x9C\xEC\xA7\x00\x0C", 7);
    EXPECT_EQ(Cp852ToString(bytes), QString::fromUtf16(u"čšťýž ♀"));
    EXPECT_TRUE(Cp852ToString({}).isEmpty());
}

} // namespace
