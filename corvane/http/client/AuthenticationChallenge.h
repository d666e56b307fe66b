#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <corvane/http/client/NetworkCredential.h>

namespace Corvane {

enum class AuthenticationType : int32_t { None = 0, Digest = 1, Basic = 8, Anonymous = 32768 };

/// A proxy's challenge and this side's answer. Only Basic is supported; the answer carries the
/// password in Base64, so it must never be logged.
class AuthenticationChallenge {
 public:
  AuthenticationChallenge() = default;
  /// Parse, then NonceCount.
  AuthenticationChallenge(std::string_view value, const NetworkCredential& credential,
                          uint32_t nonceCount = 0);

  /// Reads a "proxy-authenticate" value, which may offer several schemes, and takes the Basic one
  /// (a bare "Basic" too). Its own "username" and "password" parameters win over the credential's.
  /// CorvaneException "该凭证类型不支持" when no Basic challenge is offered; FormatException for a
  /// parameter without a name or one named twice.
  void Parse(std::string_view value, const NetworkCredential& credential);
  /// The answer: "Basic " and Base64 of "username:password".
  std::string ToString() const;
  std::string ToBasicString() const;

  AuthenticationType Type() const { return m_type; }
  const std::map<std::string, std::string>& Parameters() const { return m_parameters; }
  uint32_t NonceCount() const { return m_nonceCount; }
  void SetNonceCount(uint32_t value) { m_nonceCount = value; }

 private:
  AuthenticationType m_type = AuthenticationType::None;
  std::map<std::string, std::string> m_parameters;
  uint32_t m_nonceCount = 0;
};

}  // namespace Corvane
