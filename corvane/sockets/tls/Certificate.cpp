/*
 * Builds certificate values from PEM text or files and reads names back from them. Both factories
 * end in FromPem, which parses the text only to check it and then keeps the strings, so a
 * Certificate holds no OpenSSL object. Subject and Issuer therefore parse the stored text again on
 * each call.
 */
#include <corvane/sockets/tls/Certificate.h>

#include <fstream>
#include <iterator>

#include <corvane/core/Exceptions.h>
#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/core/results/StringResStore.h>
#include <corvane/sockets/tls/OpenSsl.h>

namespace Corvane {

namespace {

constexpr const char* kBadCertificate = "证书格式错误。";
constexpr const char* kBadPrivateKey = "私钥格式错误。";

std::string ReadTextFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw ArgumentException(StringResStore::GetDescription(CorvaneStatus::FileNotExists, {path.string()}),
                            "path");
  }
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

template <class Read>
std::string FirstCertificateName(const std::string& pem, Read name) {
  // The name belongs to the parsed certificate, so this vector must live until NameText has copied
  // the name out.
  auto certificates = detail::ReadCertificates(pem);
  return certificates.empty() ? std::string() : detail::NameText(name(certificates.front().get()));
}

}  // namespace

Certificate Certificate::FromPem(std::string certificatePem, std::string privateKeyPem) {
  if (detail::ReadCertificates(certificatePem).empty())
    throw ArgumentException(kBadCertificate, "certificatePem");
  // An empty key means none. Whether the key fits the certificate is not checked here; IdentityOf
  // does that when a TlsContext is built.
  if (!privateKeyPem.empty() && detail::ReadPrivateKey(privateKeyPem) == nullptr) {
    throw ArgumentException(kBadPrivateKey, "privateKeyPem");
  }
  return Certificate(std::move(certificatePem), std::move(privateKeyPem));
}

Certificate Certificate::FromFiles(const std::filesystem::path& certificateFile,
                                   const std::filesystem::path& privateKeyFile) {
  std::string certificatePem = ReadTextFile(certificateFile);
  std::string keyPem = privateKeyFile.empty() ? std::string() : ReadTextFile(privateKeyFile);
  return FromPem(std::move(certificatePem), std::move(keyPem));
}

std::string Certificate::Subject() const {
  return FirstCertificateName(m_pem, X509_get_subject_name);
}

std::string Certificate::Issuer() const {
  return FirstCertificateName(m_pem, X509_get_issuer_name);
}

}  // namespace Corvane
