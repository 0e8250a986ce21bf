#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace kestal {
namespace {

TEST(Codepage, CyrillicRoundTripsThroughWindows1251) {
    const std::string utf8 = "Пользовательские ёЁ №1";
    const std::string cp = Utf8ToCp1251(utf8);
    // "П" is 0xCF, "ё" 0xB8, "Ё" 0xA8 and "№" 0xB9 in Windows-1251: one byte per character.
    ASSERT_EQ(cp.size(), 22u);
    EXPECT_EQ(static_cast<unsigned char>(cp[0]), 0xCF);
    EXPECT_EQ(static_cast<unsigned char>(cp[17]), 0xB8);
    EXPECT_EQ(static_cast<unsigned char>(cp[20]), 0xB9);
    EXPECT_EQ(Cp1251ToUtf8(cp), utf8);
}

// Before, the unassigned byte 0x98 was dropped on reading, so a name holding it named another
// database folder after the next save.
TEST(Codepage, EveryByteSurvivesAReadAndAWrite) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    all += '\x98';
    all = "\x98" + all;
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
    EXPECT_EQ(Cp1251ToUtf8("\x98"), "\xC2\x98");
}

TEST(Codepage, CharactersOutsideWindows1251AreDropped) {
    EXPECT_EQ(Utf8ToCp1251("a\xe4\xb8\xad" "b"), "ab");  // a CJK character between two letters
    EXPECT_EQ(Utf8ToCp1251("a\xff" "b"), "ab");           // not UTF-8 at all
}

TEST(Codepage, RecognisesValidUtf8) {
    EXPECT_TRUE(IsValidUtf8("Узел 1"));
    EXPECT_FALSE(IsValidUtf8(Utf8ToCp1251("Узел 1")));
}

}  // namespace
}  // namespace kestal
