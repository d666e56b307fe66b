#pragma once
// MD5 digests (RFC 1321) as 32 upper-case hexadecimal digits. Pure functions, safe from any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Corvane::MD5 {

/// The digest of the UTF-8 bytes of `str`.
std::string GetMD5Hash(std::string_view str);
/// The digest of `buffer`.
std::string GetMD5Hash(std::span<const uint8_t> buffer);
/// True when the digest of `str` is exactly `hash`: lower-case digits do not match.
bool VerifyMD5Hash(std::string_view str, std::string_view hash);

}  // namespace Corvane::MD5
