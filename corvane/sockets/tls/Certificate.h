#pragma once

#include <filesystem>
#include <string>
#include <utility>

namespace Corvane {

/// An X.509 certificate in PEM text, optionally with the certificates of its chain after it and
/// with its private key. A plain value: copies share nothing. The factories check that the text
/// parses, so a `Certificate` that exists holds usable PEM.
class Certificate {
 public:
  /// An empty certificate (`Empty()` is true); a service option without certificate has this.
  Certificate() = default;

  /// The PEM text of a certificate (its chain may follow) and of its private key (empty: none).
  /// Fails with ArgumentException on text that holds no certificate or an unreadable key.
  static Certificate FromPem(std::string certificatePem, std::string privateKeyPem = {});
  /// The same, read from files (the key file may be empty or the same file as the certificate).
  /// A missing file fails with ArgumentException "文件‘{0}’不存在。".
  static Certificate FromFiles(const std::filesystem::path& certificateFile,
                               const std::filesystem::path& privateKeyFile = {});

  bool Empty() const { return m_pem.empty(); }
  bool HasPrivateKey() const { return !m_keyPem.empty(); }
  /// The certificate text with its chain, as given.
  const std::string& Pem() const { return m_pem; }
  const std::string& PrivateKeyPem() const { return m_keyPem; }
  /// The subject of the first certificate in RFC 2253 form ("CN=localhost,O=..."); empty when empty.
  std::string Subject() const;
  /// The issuer of the first certificate, in the same form.
  std::string Issuer() const;

 private:
  Certificate(std::string pem, std::string keyPem) : m_pem(std::move(pem)), m_keyPem(std::move(keyPem)) {}

  std::string m_pem;
  std::string m_keyPem;
};

}  // namespace Corvane
