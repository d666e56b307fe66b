#pragma once
// DES encryption (CBC mode, PKCS#7 padding) with a caller's text key and a process-wide
// initialization vector, Keys. Kept for data that other programs stored this way; it is not a
// safe cipher for anything new. Safe from any thread.
//
// Key rules: an empty key fails with ArgumentNullException naming "encryptKey"; a key of fewer
// than 8 characters (UTF-16 units) with "密钥长度不足8位。"; only the first 8 characters count,
// and they must be ASCII (else ArgumentException: the cipher takes exactly 8 key bytes).

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Corvane {
class Stream;
}

namespace Corvane::DataSecurity {

/// The 8-byte initialization vector, A5 C3 E7 B1 9D 2F 60 84 until an application sets another.
std::array<uint8_t, 8> Keys();
void SetKeys(const std::array<uint8_t, 8>& keys);

std::vector<uint8_t> EncryptDES(std::span<const uint8_t> data, std::string_view encryptKey);
/// FormatException when `data` is not a whole number of 8-byte blocks or its padding is wrong.
std::vector<uint8_t> DecryptDES(std::span<const uint8_t> data, std::string_view encryptKey);

/// Encrypts the bytes from `inStream`'s Position to its end into `outStream` at its Position.
/// `outStream` stays open, positioned after what was written.
void StreamEncryptDES(Stream& inStream, Stream& outStream, std::string_view encryptKey);
/// Decrypts like StreamEncryptDES; FormatException as DecryptDES, after the blocks before the
/// fault were written.
void StreamDecryptDES(Stream& inStream, Stream& outStream, std::string_view encryptKey);

}  // namespace Corvane::DataSecurity
