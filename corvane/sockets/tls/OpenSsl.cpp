/*
 * Turns PEM text into owned OpenSSL objects, and certificates and names back into text. The
 * readers go through a read-only memory BIO, the writers through a growing one whose content
 * MemoryBioText copies out. Parse failures come back as empty or null results, and the readers
 * clear the thread's error queue so that a later TLS call is not blamed for them.
 */
#include <corvane/sockets/tls/OpenSsl.h>

#include <openssl/err.h>
#include <openssl/pem.h>

namespace Corvane::detail {

namespace {

// The BIO points into the text without copying it, so the text must outlive the BIO.
BioPtr ReadOnlyBio(std::string_view text) {
  return BioPtr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

template <class Ptr, class Reader>
std::vector<Ptr> ReadAll(std::string_view pem, Reader read) {
  std::vector<Ptr> items;
  BioPtr bio = ReadOnlyBio(pem);
  while (bio != nullptr) {
    Ptr item(read(bio.get(), nullptr, nullptr, nullptr));
    if (item == nullptr) break;
    items.push_back(std::move(item));
  }
  // The reader stops with "no start line" at the end of the text; that is no failure.
  ERR_clear_error();
  return items;
}

}  // namespace

OpenSslError TakeOpenSslError(std::string_view fallback) {
  // ERR_get_error takes the oldest entry; the clear then drops the rest, so they cannot surface in
  // a later report.
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return {0, std::string(fallback)};
  const char* reason = ERR_reason_error_string(code);
  if (reason != nullptr) return {code, reason};
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return {code, text};
}

std::vector<X509Ptr> ReadCertificates(std::string_view pem) {
  // PEM_read_bio_X509 skips blocks of other kinds (keys, CRLs) on its way to the next certificate.
  return ReadAll<X509Ptr>(pem, PEM_read_bio_X509);
}

std::vector<X509CrlPtr> ReadRevocationLists(std::string_view pem) {
  return ReadAll<X509CrlPtr>(pem, PEM_read_bio_X509_CRL);
}

PKeyPtr ReadPrivateKey(std::string_view pem) {
  BioPtr bio = ReadOnlyBio(pem);
  PKeyPtr key(bio == nullptr ? nullptr : PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  ERR_clear_error();
  return key;
}

std::string MemoryBioText(BIO* bio) {
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

std::string ToPem(X509* certificate) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (bio == nullptr || PEM_write_bio_X509(bio.get(), certificate) != 1) return {};
  return MemoryBioText(bio.get());
}

std::string NameText(const X509_NAME* name) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  // With the RFC 2253 flag only a negative result is an error; an empty name prints 0 characters
  // and is valid.
  if (bio == nullptr || name == nullptr || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253) < 0)
    return {};
  return MemoryBioText(bio.get());
}

}  // namespace Corvane::detail
