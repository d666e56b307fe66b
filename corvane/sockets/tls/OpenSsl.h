#pragma once
// Ownership and PEM helpers over OpenSSL for the TLS engine (internal: includes OpenSSL).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace Corvane::detail {

template <auto Free>
struct OpenSslFree {
  template <class T>
  void operator()(T* object) const noexcept {
    Free(object);
  }
};

using BioPtr = std::unique_ptr<BIO, OpenSslFree<BIO_free_all>>;
using X509Ptr = std::unique_ptr<X509, OpenSslFree<X509_free>>;
using X509CrlPtr = std::unique_ptr<X509_CRL, OpenSslFree<X509_CRL_free>>;
using PKeyPtr = std::unique_ptr<EVP_PKEY, OpenSslFree<EVP_PKEY_free>>;
using SslCtxPtr = std::unique_ptr<SSL_CTX, OpenSslFree<SSL_CTX_free>>;
using SslPtr = std::unique_ptr<SSL, OpenSslFree<SSL_free>>;
inline void FreeCertificateStack(STACK_OF(X509) * stack) {
  sk_X509_pop_free(stack, X509_free);
}
using X509StackPtr = std::unique_ptr<STACK_OF(X509), OpenSslFree<FreeCertificateStack>>;

/// The oldest error queued on this thread: its code (0 when none) and reason text (`fallback` when
/// none). Empties the queue.
struct OpenSslError {
  unsigned long Code = 0;
  std::string Text;
};
OpenSslError TakeOpenSslError(std::string_view fallback);

/// Every certificate in the PEM text, in order; other blocks are skipped.
std::vector<X509Ptr> ReadCertificates(std::string_view pem);
/// Every revocation list in the PEM text.
std::vector<X509CrlPtr> ReadRevocationLists(std::string_view pem);
/// The private key of the PEM text, or null.
PKeyPtr ReadPrivateKey(std::string_view pem);
/// What was written to a memory BIO.
std::string MemoryBioText(BIO* bio);
/// The PEM text of one certificate.
std::string ToPem(X509* certificate);
/// A name in RFC 2253 form.
std::string NameText(const X509_NAME* name);

}  // namespace Corvane::detail
