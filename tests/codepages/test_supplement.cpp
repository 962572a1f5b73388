// Characters as a canvas receives them: code page 852 where it has them, the
// supplement where it does not, and the DOS graphics table of code page 895.

#include "codepages/cp852.h"
#include "codepages/supplement.h"

#include <gtest/gtest.h>

namespace {

struct TableCase {
    char16_t c;
    TextTable table;
    uint8_t byte;
};

TEST(Supplement, EachCharacterGoesToTheTableThatHoldsIt)
{
    const TableCase cases[] = {
        {u'A', TextTable::Cp852, 'A'},     {u' ', TextTable::Cp852, 0x20},
        {u'§', TextTable::Cp852, 0xF5},    {u'Á', TextTable::Cp852, 0xB5},
        {u'═', TextTable::Cp852, 0xCD},    {u'╡', TextTable::Supplement, 0},
        {u'╪', TextTable::Supplement, 17}, {u'£', TextTable::Supplement, 26},
        {u'¿', TextTable::Supplement, 39}, {u'€', TextTable::Cp852, '?'},
    };
    for (const TableCase &c : cases) {
        const TableByte b = TableByteOf(c.c);
        EXPECT_EQ(b.table, c.table) << int(c.c);
        EXPECT_EQ(b.byte, c.byte) << int(c.c);
        if (c.c != u'€') {
            EXPECT_EQ(TextToUnicode(b.table, b.byte), c.c) << int(c.c);
        }
    }
}

TEST(Supplement, EveryByteOfCodePage852FindsItselfAgain)
{
    for (int byte = 0x20; byte < 256; ++byte) {
        const char16_t c = Cp852ToUnicode(uint8_t(byte));
        EXPECT_EQ(Cp852ByteOf(c), byte) << byte;
        EXPECT_EQ(SupplementByteOf(c), -1) << "held twice: " << byte;
    }
}

TEST(Supplement, TheDosGraphicsTableHoldsTheBoxPiecesEverywhere)
{
    // Where code page 852 has box pieces they are the same as the graphics
    // table's; every one of its 48 characters is in 852 or the supplement.
    EXPECT_EQ(DosGraphicsToUnicode(0xAF), 0);
    EXPECT_EQ(DosGraphicsToUnicode(0xE0), 0);
    for (int byte = 0xB0; byte <= 0xDF; ++byte) {
        const char16_t c = DosGraphicsToUnicode(uint8_t(byte));
        ASSERT_NE(c, 0) << byte;
        const int in852 = Cp852ByteOf(c);
        if (in852 >= 0)
            EXPECT_EQ(in852, byte) << byte;
        else
            EXPECT_GE(SupplementByteOf(c), 0) << byte;
    }
}

} // namespace
