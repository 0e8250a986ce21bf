/*
 * Checks the decoding of a module's diagnostic page into temperature, voltage, bias current,
 * transmit power and receive power, in that order. Raw 16-bit readings from byte 96 on are scaled
 * by calibration values stored earlier in the same page. Each test fills a page and seals it with
 * its checksum last, since a page whose checksum does not fit is refused whole.
 */
#include <gtest/gtest.h>

#include <vector>

#include "snmp/module_page.h"
#include "support/module_page_bytes.h"

namespace kestal {
namespace {

using Page = testing::ModulePageBytes;

TEST(ModulePage, DecodesEveryMeasurement) {
    Page page = Page::Unit();
    // The raw units are 1/256 °C, 1/10000 V, 1/500 mA and 1/10000 mW, so 33000 gives 3.3 V and
    // 3000 gives 6 mA.
    page.S16(96, 25 * 256).U16(98, 33000).U16(100, 3000).U16(102, 5000).U16(104, 5000).Seal();
    const auto values = DecodePage(page.bytes);
    ASSERT_TRUE(values);
    EXPECT_DOUBLE_EQ((*values)[0], 25.0);  // °C
    EXPECT_DOUBLE_EQ((*values)[1], 3.3);   // V
    EXPECT_DOUBLE_EQ((*values)[2], 6.0);   // mA
    EXPECT_DOUBLE_EQ((*values)[3], 0.5);   // mW
    EXPECT_DOUBLE_EQ((*values)[4], 0.5);   // mW: C1 = 1, raw 5000
}

TEST(ModulePage, AppliesSlopesAndSignedOffsets) {
    Page page = Page::Unit();
    page.bytes[84] = 1;  page.bytes[85] = 0;      // temperature slope 1.0
    page.S16(96, -256);                           // raw temperature -256: bytes 255, 0
    // A slope is a whole byte followed by 256ths: 2 + 128/256 = 2.5.
    page.bytes[88] = 2;  page.bytes[89] = 128;    // voltage slope 2.5
    page.S16(90, -100).U16(98, 10000);
    page.bytes[76] = 0;  page.bytes[77] = 64;     // bias slope 0.25
    page.S16(78, 20).U16(100, 4000);
    page.bytes[80] = 3;  page.bytes[81] = 192;    // transmit slope 3.75
    // Both extremes at once: the offset must be read as signed and the reading as unsigned, or
    // 65535 would turn into -1.
    page.S16(82, -32768).U16(102, 65535);
    page.Seal();
    ASSERT_EQ(page.bytes[96], 255);
    const auto values = DecodePage(page.bytes);
    ASSERT_TRUE(values);
    // -256 / 256 = -1; read as unsigned, the same bytes would give 255 °C.
    EXPECT_DOUBLE_EQ((*values)[0], -1.0);
    EXPECT_DOUBLE_EQ((*values)[1], (10000 * 2.5 - 100) / 10000);
    EXPECT_DOUBLE_EQ((*values)[2], (4000 * 0.25 + 20) / 500);
    EXPECT_DOUBLE_EQ((*values)[3], (65535 * 3.75 - 32768) / 10000);
}

TEST(ModulePage, ReceivePowerIsTheBinary32Polynomial) {
    const double r = 1200;
    Page page;
    page.Float(56, 1.5e-12f).Float(60, -2.0e-9f).Float(64, 3.0e-5f).Float(68, 0.75f).Float(72, 12.0f);
    page.U16(104, 1200).Seal();
    // The float literals are widened to double so that they carry the same rounding as the
    // coefficients in the page. 0.75 and 12.0 are exact in binary32 and need no cast.
    const double expected = (double(1.5e-12f) * r * r * r * r + double(-2.0e-9f) * r * r * r +
                             double(3.0e-5f) * r * r + 0.75 * r + 12.0) / 10000;
    ASSERT_TRUE(DecodePage(page.bytes));
    EXPECT_DOUBLE_EQ((*DecodePage(page.bytes))[4], expected);

    // A negative C0 (sign bit set) lowers the power by its magnitude / 10000.
    Page negative = Page::Unit();
    negative.Float(72, -50.0f).U16(104, 5000).Seal();
    // The sign sits in the first byte, so the coefficients are stored with the high byte first.
    ASSERT_EQ(negative.bytes[72], 0xC2);
    EXPECT_DOUBLE_EQ((*DecodePage(negative.bytes))[4], (5000 - 50.0) / 10000);
}

TEST(ModulePage, RefusesShortPagesAndBadChecksums) {
    Page page = Page::Unit();
    page.S16(96, 6400).Seal();
    EXPECT_TRUE(DecodePage(page.bytes));

    Page wrongSum = page;
    wrongSum.bytes[95] ^= 1;
    EXPECT_FALSE(DecodePage(wrongSum.bytes));

    Page changedByte = page;  // a byte under the checksum changed in transit
    changedByte.bytes[3] = 7;
    EXPECT_FALSE(DecodePage(changedByte.bytes));

    // The last reading occupies bytes 104 and 105, so 106 bytes are just enough and 105 cut it in
    // half.
    std::vector<unsigned char> exact(page.bytes.begin(), page.bytes.begin() + 106);
    EXPECT_TRUE(DecodePage(exact));
    exact.pop_back();
    EXPECT_FALSE(DecodePage(exact));
    EXPECT_FALSE(DecodePage({}));
}

}  // namespace
}  // namespace kestal
