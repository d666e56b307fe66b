#include <corvane/buffers/ByteBlock.h>
#include <corvane/buffers/checksums/DataSecurity.h>

#include <gtest/gtest.h>

#include <string_view>

using namespace Corvane;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// DES-CBC of "12345678" under the key "abcdefgh" and the default vector, as other DES tools give it.
const Bytes kKnownCipherText{0xA3, 0x1A, 0x37, 0x71, 0x57, 0x1A, 0x8B, 0xE9,
                             0x6E, 0x7D, 0x67, 0x9E, 0xE8, 0xCB, 0x7B, 0x01};

}  // namespace

TEST(DataSecurity, EncryptsAsPlainDesCbcAndDecryptsBack) {
  EXPECT_EQ(DataSecurity::Keys(), (std::array<uint8_t, 8>{0xA5, 0xC3, 0xE7, 0xB1, 0x9D, 0x2F, 0x60, 0x84}));
  Bytes cipherText = DataSecurity::EncryptDES(Of("12345678"), "abcdefgh");
  EXPECT_EQ(cipherText, kKnownCipherText);  // 8 bytes take a whole padding block more
  EXPECT_EQ(DataSecurity::DecryptDES(cipherText, "abcdefgh"), Of("12345678"));
  EXPECT_EQ(DataSecurity::EncryptDES(Of("12345678"), "abcdefgh and more"), kKnownCipherText);
  EXPECT_EQ(DataSecurity::DecryptDES(DataSecurity::EncryptDES({}, "abcdefgh"), "abcdefgh"), Bytes{});
}

TEST(DataSecurity, KeysIsTheInitializationVector) {
  auto saved = DataSecurity::Keys();
  DataSecurity::SetKeys({1, 2, 3, 4, 5, 6, 7, 8});
  Bytes other = DataSecurity::EncryptDES(Of("12345678"), "abcdefgh");
  EXPECT_EQ(DataSecurity::DecryptDES(other, "abcdefgh"), Of("12345678"));
  DataSecurity::SetKeys(saved);
  EXPECT_NE(other, kKnownCipherText);
}

TEST(DataSecurity, RefusesUnfitKeysAndCipherText) {
  try {
    DataSecurity::EncryptDES(Of("x"), "");
    FAIL();
  } catch (const ArgumentNullException& error) {
    EXPECT_EQ(error.ParamName(), "encryptKey");
  }
  // Characters are UTF-16 units: the emoji counts twice.
  for (const char* key : {"abcdefg", "abcde\xF0\x9F\x98\x80", "中文中文"}) {
    try {
      DataSecurity::EncryptDES(Of("x"), key);
      FAIL() << key;
    } catch (const ArgumentException& error) {
      EXPECT_STREQ(error.what(), "密钥长度不足8位。") << key;
    }
  }
  // Eight characters that are not all ASCII take more than the 8 key bytes.
  for (const char* key : {"abcdefg中", "abcdef\xF0\x9F\x98\x80", "中文中文中文中文"}) {
    EXPECT_THROW(DataSecurity::EncryptDES(Of("x"), key), ArgumentException) << key;
  }
  EXPECT_THROW(DataSecurity::DecryptDES(Bytes(7, 0), "abcdefgh"), FormatException);
  EXPECT_THROW(DataSecurity::DecryptDES(std::span<const uint8_t>(kKnownCipherText).first(8), "abcdefgh"),
               FormatException);
}

TEST(DataSecurity, StreamFormsLeaveTheOutputOpenAfterWhatTheyWrote) {
  Bytes plain(200000);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7);
  ByteBlock input(16);
  input.Write(Bytes{9, 9});
  input.Write(plain);
  input.SetPosition(2);  // only what remains is encrypted
  ByteBlock output(16);
  output.Write(Bytes{5, 5, 5});
  DataSecurity::StreamEncryptDES(input, output, "abcdefgh");
  EXPECT_TRUE(output.CanWrite());
  EXPECT_EQ(output.Position(), output.Length());
  EXPECT_EQ(output.ToArray(0, 3), (Bytes{5, 5, 5}));
  EXPECT_EQ(output.ToArray(3), DataSecurity::EncryptDES(plain, "abcdefgh"));

  output.SetPosition(3);
  ByteBlock decrypted(16);
  DataSecurity::StreamDecryptDES(output, decrypted, "abcdefgh");
  EXPECT_TRUE(decrypted.CanWrite());
  EXPECT_EQ(decrypted.ToArray(), plain);
}
