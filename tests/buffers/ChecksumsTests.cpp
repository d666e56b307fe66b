#include <corvane/buffers/checksums/Crc.h>
#include <corvane/buffers/checksums/MD5.h>

#include <gtest/gtest.h>

#include <string_view>

using namespace Corvane;

namespace {

using Bytes = std::vector<uint8_t>;
using CrcFunction = Crc::CrcResult (*)(std::span<const uint8_t>, int32_t, int32_t);

const Bytes kDigits{'1', '2', '3', '4', '5', '6', '7', '8', '9'};

}  // namespace

TEST(Crc, EveryVariantGivesItsCheckValueHighByteFirst) {
  struct Case {
    const char* name;
    CrcFunction crc;
    Bytes check;
  };
  const Case cases[] = {
      {"Crc1", Crc::Crc1, {0x07}},
      {"Crc2", Crc::Crc2, {0x00}},
      {"Crc3", Crc::Crc3, {0x07}},
      {"Crc4", Crc::Crc4, {0x19}},
      {"Crc5", Crc::Crc5, {0x06}},
      {"Crc6", Crc::Crc6, {0x75}},
      {"Crc7", Crc::Crc7, {0xF4}},
      {"Crc8", Crc::Crc8, {0xA1}},
      {"Crc9", Crc::Crc9, {0xA1}},
      {"Crc10", Crc::Crc10, {0xD0}},
      {"Crc11", Crc::Crc11, {0xBC}},
      {"Crc12", Crc::Crc12, {0x0E, 0xFB}},
      {"Crc13", Crc::Crc13, {0x21, 0x89}},
      {"Crc14", Crc::Crc14, {0x29, 0xB1}},
      {"Crc15", Crc::Crc15, {0xEA, 0x82}},
      {"Crc16", Crc::Crc16, {0xBB, 0x3D}},
      {"Crc17", Crc::Crc17, {0x44, 0xC2}},
      {"Crc18", Crc::Crc18, {0x4B, 0x37}},
      {"Crc19", Crc::Crc19, {0xB4, 0xC8}},
      {"Crc20", Crc::Crc20, {0x90, 0x6E}},
      {"Crc21", Crc::Crc21, {0x31, 0xC3}},
      {"Crc22", Crc::Crc22, {0xCB, 0xF4, 0x39, 0x26}},
      {"Crc23", Crc::Crc23, {0x03, 0x76, 0xE6, 0xE7}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.crc(kDigits, 0, 9), c.check) << c.name;
}

TEST(Crc, RangeRules) {
  Bytes padded{0xEE, 0xEE};
  padded.insert(padded.end(), kDigits.begin(), kDigits.end());
  EXPECT_EQ(Crc::Crc16(kDigits, 0, 0), (Bytes{0xBB, 0x3D}));  // len 0: to the end
  EXPECT_EQ(Crc::Crc16(padded, 2, 0), (Bytes{0xBB, 0x3D}));
  EXPECT_EQ(Crc::Crc16(padded, 2, 9), (Bytes{0xBB, 0x3D}));

  Bytes four{1, 2, 3, 4};
  EXPECT_EQ(Crc::Crc16(four, 0, 5), std::nullopt);
  EXPECT_EQ(Crc::Crc16(four, 3, 2), std::nullopt);
  EXPECT_EQ(Crc::Crc16(Bytes{}, 0, 0), std::nullopt);
  EXPECT_EQ(Crc::Crc16(four, -1, 2), std::nullopt);
  EXPECT_EQ(Crc::Crc16(four, INT32_MAX, INT32_MAX), std::nullopt);

  // An empty range is the empty message: the initial value through the final XOR.
  EXPECT_EQ(Crc::Crc16(four, 0, -1), (Bytes{0x00, 0x00}));
  EXPECT_EQ(Crc::Crc19(four, 2, -1), (Bytes{0x00, 0x00}));
  EXPECT_EQ(Crc::Crc8(four, 4, 0), (Bytes{0x55}));
  EXPECT_EQ(Crc::Crc8(four, 9, 0), (Bytes{0x55}));
  EXPECT_EQ(Crc::Crc2(four, 1, -1), (Bytes{0x09}));
  EXPECT_EQ(Crc::Crc10(four, 1, -1), (Bytes{0xFF}));
  EXPECT_EQ(Crc::Crc23(four, 1, -1), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(MD5, DigestIsUpperCaseHexAndVerifyingIsCaseSensitive) {
  EXPECT_EQ(MD5::GetMD5Hash(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(MD5::GetMD5Hash("hello"), "5D41402ABC4B2A76B9719D911017C592");
  EXPECT_EQ(MD5::GetMD5Hash(Bytes{'h', 'e', 'l', 'l', 'o'}), "5D41402ABC4B2A76B9719D911017C592");
  EXPECT_EQ(MD5::GetMD5Hash("中"), MD5::GetMD5Hash(Bytes{0xE4, 0xB8, 0xAD}));
  EXPECT_TRUE(MD5::VerifyMD5Hash("hello", "5D41402ABC4B2A76B9719D911017C592"));
  EXPECT_FALSE(MD5::VerifyMD5Hash("hello", "5d41402abc4b2a76b9719d911017c592"));
  EXPECT_FALSE(MD5::VerifyMD5Hash("hellO", "5D41402ABC4B2A76B9719D911017C592"));
}
