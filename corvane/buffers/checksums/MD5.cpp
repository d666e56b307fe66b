/*
 * Computes an MD5 digest with one OpenSSL call and formats it as hexadecimal text; the string
 * overload and VerifyMD5Hash both go through the byte version.
 */
#include <corvane/buffers/checksums/MD5.h>

#include <openssl/evp.h>

#include <corvane/buffers/converters/BytesExtension.h>
#include <corvane/core/Exceptions.h>

namespace Corvane::MD5 {

namespace {

constexpr int32_t kDigestBytes = 16;

}  // namespace

std::string GetMD5Hash(std::span<const uint8_t> buffer) {
  unsigned char digest[kDigestBytes];
  if (EVP_Digest(buffer.data(), buffer.size(), digest, nullptr, EVP_md5(), nullptr) != 1) {
    throw CorvaneException("MD5计算失败。");
  }
  return ByBytesToHexString(digest, 0, kDigestBytes);
}

std::string GetMD5Hash(std::string_view str) {
  // Views the string's bytes in place, with its explicit size, so embedded NULs count towards the
  // digest.
  return GetMD5Hash(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(str.data()), str.size()));
}

bool VerifyMD5Hash(std::string_view str, std::string_view hash) {
  return GetMD5Hash(str) == hash;
}

}  // namespace Corvane::MD5
