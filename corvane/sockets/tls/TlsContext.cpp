/*
 * Builds an SSL_CTX from a TLS option and supplies the hooks OpenSSL calls during a handshake.
 * ForOption picks ForClient or ForService by role; both start from NewImpl, which sets the
 * protocol range, trust store and VerifyPeer, then add their own certificates and verify mode.
 * VerifyPeer finds the connection's TlsVerification through the SSL's app data, gathers the
 * problems in it and lets Decide give the verdict. The app data must be set before the handshake,
 * or VerifyPeer refuses the peer.
 */
#include <corvane/sockets/tls/TlsContext.h>

#include <openssl/err.h>
#include <openssl/x509_vfy.h>

#include <corvane/core/Exceptions.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/sockets/tls/TlsContextImpl.h>
#include <corvane/sockets/tls/TlsExceptions.h>

namespace Corvane {

using detail::TlsIdentity;
using detail::TlsVerification;

namespace {

constexpr const char* kMissingPrivateKey = "证书没有私钥。";
constexpr const char* kKeyMismatch = "证书与私钥不匹配。";
constexpr const char* kSetupFailed = "TLS初始化失败，信息：{0}";
constexpr const char* kCallbackRefused = "证书验证回调拒绝了远程证书。";
constexpr const char* kNotClientOption = "客户端的SslOption必须是ClientSslOption。";
constexpr const char* kNotServiceOption = "服务器的SslOption必须是ServiceSslOption。";

[[noreturn]] void ThrowSetupFailure(std::string_view step) {
  throw TlsException(Format(kSetupFailed, {detail::TakeOpenSslError(step).Text}));
}

// Null when the store context belongs to no SSL or the app data was not set; both callers then
// return 0, which fails the verification.
TlsVerification* VerificationOf(X509_STORE_CTX* store) {
  auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  return ssl == nullptr ? nullptr : static_cast<TlsVerification*>(SSL_get_app_data(ssl));
}

void NoteProblem(TlsVerification& verification, int error) {
  bool nameError = error == X509_V_ERR_HOSTNAME_MISMATCH || error == X509_V_ERR_IP_ADDRESS_MISMATCH;
  // Flags add up while FirstError keeps the first code: an untrusted issuer followed by a wrong
  // host name gives 4 | 2 = 6, with FirstError still naming the issuer problem.
  verification.Errors = verification.Errors | (nameError ? SslPolicyErrors::RemoteCertificateNameMismatch
                                                         : SslPolicyErrors::RemoteCertificateChainErrors);
  if (verification.FirstError == 0) verification.FirstError = error;
}

// Records each problem and lets the verification go on, so that the verdict covers them all.
int CollectProblem(int ok, X509_STORE_CTX* store) {
  if (ok == 1) return 1;
  TlsVerification* verification = VerificationOf(store);
  if (verification == nullptr) return 0;
  NoteProblem(*verification, X509_STORE_CTX_get_error(store));
  return 1;
}

std::vector<Certificate> ChainOf(X509_STORE_CTX* store) {
  std::vector<Certificate> chain;
  STACK_OF(X509)* built = X509_STORE_CTX_get0_chain(store);
  for (int i = 0; built != nullptr && i < sk_X509_num(built); ++i) {
    chain.push_back(Certificate::FromPem(detail::ToPem(sk_X509_value(built, i))));
  }
  if (chain.empty()) chain.push_back(Certificate::FromPem(detail::ToPem(X509_STORE_CTX_get0_cert(store))));
  return chain;
}

// The user's callback runs here, inside the handshake, before the session is shared: no lock is held.
bool Decide(TlsVerification& verification, X509_STORE_CTX* store) {
  // Without a callback a single recorded flag refuses the peer; with one, its answer alone counts,
  // even against recorded errors.
  if (verification.Callback == nullptr || !*verification.Callback)
    return verification.Errors == SslPolicyErrors::None;
  try {
    std::vector<Certificate> chain = ChainOf(store);
    Certificate certificate = Certificate::FromPem(detail::ToPem(X509_STORE_CTX_get0_cert(store)));
    bool accepted = (*verification.Callback)(verification.Sender, certificate, chain, verification.Errors);
    if (!accepted) verification.Refusal = kCallbackRefused;
    return accepted;
  } catch (...) {
    // An exception must not unwind through OpenSSL's C frames, so it becomes a refusal with its
    // message kept as the reason.
    verification.Refusal = ExceptionMessage(std::current_exception());
    return false;
  }
}

// Replaces the library's chain check: verifies once, gathering every problem, then gives one verdict.
int VerifyPeer(X509_STORE_CTX* store, void*) {
  TlsVerification* verification = VerificationOf(store);
  if (verification == nullptr) return 0;
  X509_STORE_CTX_set_verify_cb(store, CollectProblem);
  // CollectProblem answers 1 to the problems it records, so a failure with no flag set is one that
  // never reached it. It is recorded here, or Decide would see a peer without errors.
  if (X509_verify_cert(store) != 1 && verification->Errors == SslPolicyErrors::None) {
    NoteProblem(*verification, X509_STORE_CTX_get_error(store));
  }
  // SSL_get_error looks at this queue, so entries left over from an accepted peer could make a
  // good handshake look failed.
  ERR_clear_error();
  verification->Refused = !Decide(*verification, store);
  if (!verification->Refused) {
    // A problem the callback overruled would otherwise stay behind as the session's verify result.
    X509_STORE_CTX_set_error(store, X509_V_OK);
    return 1;
  }
  // A callback can refuse a certificate that verified without error; the code must then not stay
  // X509_V_OK.
  if (X509_STORE_CTX_get_error(store) == X509_V_OK)
    X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
  return 0;
}

// True when one of the names issued the leaf or a chain certificate. For a leaf issued by A, with
// A's certificate in the chain and issued by B, a server naming only B still matches, in the inner
// loop.
bool NamesIssuerOf(const STACK_OF(X509_NAME) * names, const TlsIdentity& identity) {
  for (int i = 0; i < sk_X509_NAME_num(names); ++i) {
    const X509_NAME* name = sk_X509_NAME_value(names, i);
    if (X509_NAME_cmp(name, X509_get_issuer_name(identity.Leaf.get())) == 0) return true;
    for (int j = 0; j < sk_X509_num(identity.Chain.get()); ++j) {
      if (X509_NAME_cmp(name, X509_get_issuer_name(sk_X509_value(identity.Chain.get(), j))) == 0) return true;
    }
  }
  return false;
}

// Runs when the server asks for a certificate.
int PresentClientCertificate(SSL* ssl, void* argument) {
  // The argument is the raw Impl pointer registered in ForClient, so the context must outlive the
  // handshakes that use it.
  const auto& identities = static_cast<const TlsContext::Impl*>(argument)->ClientIdentities;
  // Returning 1 goes on with the handshake without a certificate; 0 would abort it.
  if (identities.empty()) return 1;
  const TlsIdentity* chosen = &identities.front();
  const STACK_OF(X509_NAME)* acceptable = SSL_get0_peer_CA_list(ssl);
  for (const TlsIdentity& identity : identities) {
    if (acceptable != nullptr && NamesIssuerOf(acceptable, identity)) {
      chosen = &identity;
      break;
    }
  }
  return SSL_use_cert_and_key(ssl, chosen->Leaf.get(), chosen->Key.get(), chosen->Chain.get(), 1) == 1 ? 1
                                                                                                       : 0;
}

// Parses the stored text into objects and checks that key and leaf belong together. A text with
// three certificates gives Leaf from index 0 and a Chain of 1 and 2.
TlsIdentity IdentityOf(const Certificate& certificate, const std::string& what) {
  std::vector<detail::X509Ptr> certificates = detail::ReadCertificates(certificate.Pem());
  if (certificates.empty()) throw ArgumentNullException(what);
  detail::PKeyPtr key = detail::ReadPrivateKey(certificate.PrivateKeyPem());
  if (key == nullptr) throw ArgumentException(kMissingPrivateKey, what);
  if (X509_check_private_key(certificates.front().get(), key.get()) != 1) {
    ERR_clear_error();
    throw ArgumentException(kKeyMismatch, what);
  }
  detail::X509StackPtr chain(sk_X509_new_null());
  for (size_t i = 1; i < certificates.size(); ++i) sk_X509_push(chain.get(), certificates[i].release());
  return {std::move(certificates.front()), std::move(key), std::move(chain)};
}

void LimitProtocols(SSL_CTX* context, SslProtocols protocols) {
  bool tls12 = (protocols & SslProtocols::Tls12) != SslProtocols::None;
  bool tls13 = (protocols & SslProtocols::Tls13) != SslProtocols::None;
  if (!tls12 && !tls13) tls12 = tls13 = true;
  // Tls12 alone gives the range 1.2 to 1.2, Tls13 alone 1.3 up to 0, and both 1.2 up to 0, where 0
  // means the highest version the library supports.
  SSL_CTX_set_min_proto_version(context, tls12 ? TLS1_2_VERSION : TLS1_3_VERSION);
  SSL_CTX_set_max_proto_version(context, tls13 ? 0 : TLS1_2_VERSION);
}

void FillTrustStore(SSL_CTX* context, const SslOption& option) {
  if (SSL_CTX_set_default_verify_paths(context) != 1) ThrowSetupFailure("SSL_CTX_set_default_verify_paths");
  X509_STORE* store = SSL_CTX_get_cert_store(context);
  for (const Certificate& root : option.TrustedRoots) {
    for (const auto& certificate : detail::ReadCertificates(root.Pem()))
      X509_STORE_add_cert(store, certificate.get());
  }
  for (const std::string& pem : option.RevocationLists) {
    for (const auto& list : detail::ReadRevocationLists(pem)) X509_STORE_add_crl(store, list.get());
  }
  // CRL_CHECK alone covers only the leaf; CRL_CHECK_ALL extends the check to the whole chain.
  if (option.CheckCertificateRevocation)
    X509_STORE_set_flags(store, X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL);
  ERR_clear_error();
}

std::unique_ptr<TlsContext::Impl> NewImpl(const SSL_METHOD* method, const SslOption& option, bool isClient) {
  auto impl = std::make_unique<TlsContext::Impl>();
  impl->Context.reset(SSL_CTX_new(method));
  if (impl->Context == nullptr) ThrowSetupFailure("SSL_CTX_new");
  SSL_CTX* context = impl->Context.get();
  impl->IsClient = isClient;
  impl->Callback = option.CertificateValidationCallback;
  LimitProtocols(context, option.SslProtocols);
  // With tickets and the session cache off, each connection makes a full handshake; a resumed one
  // would bring no certificate for VerifyPeer to judge.
  SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_TICKET);
  // Idle connections give their record buffers back.
  SSL_CTX_set_mode(context, SSL_MODE_RELEASE_BUFFERS);
  SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
  FillTrustStore(context, option);
  SSL_CTX_set_cert_verify_callback(context, VerifyPeer, nullptr);
  return impl;
}

}  // namespace

TlsContext::TlsContext(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

TlsContext::~TlsContext() = default;

bool TlsContext::IsClient() const {
  return m_impl->IsClient;
}

std::shared_ptr<const TlsContext> TlsContext::ForClient(const ClientSslOption& option) {
  std::unique_ptr<Impl> impl = NewImpl(TLS_client_method(), option, true);
  impl->TargetHost = option.TargetHost;
  for (const Certificate& certificate : option.ClientCertificates) {
    impl->ClientIdentities.push_back(IdentityOf(certificate, "ClientCertificates"));
  }
  SSL_CTX_set_verify(impl->Context.get(), SSL_VERIFY_PEER, nullptr);
  // Moving the unique_ptr below leaves the Impl at the same address, so the pointer registered
  // here stays valid.
  SSL_CTX_set_cert_cb(impl->Context.get(), PresentClientCertificate, impl.get());
  return std::shared_ptr<const TlsContext>(new TlsContext(std::move(impl)));
}

std::shared_ptr<const TlsContext> TlsContext::ForService(const ServiceSslOption& option) {
  std::unique_ptr<Impl> impl = NewImpl(TLS_server_method(), option, false);
  SSL_CTX* context = impl->Context.get();
  TlsIdentity identity = IdentityOf(option.Certificate, "Certificate");
  // OpenSSL takes its own references, so identity may be freed when this method returns.
  if (SSL_CTX_use_cert_and_key(context, identity.Leaf.get(), identity.Key.get(), identity.Chain.get(), 1) !=
      1) {
    ThrowSetupFailure("SSL_CTX_use_cert_and_key");
  }
  // For TLS 1.3, SSL_OP_NO_TICKET only switches to stateful tickets; a count of 0 stops them being
  // sent.
  SSL_CTX_set_num_tickets(context, 0);
  if (option.ClientCertificateRequired) {
    // Without the second flag a client that sends no certificate would pass, since VerifyPeer runs
    // only when there is one.
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    // Name the added roots as acceptable issuers, so that a client with several certificates picks
    // the right one. The system's roots are too many to list.
    for (const Certificate& root : option.TrustedRoots) {
      for (const auto& certificate : detail::ReadCertificates(root.Pem()))
        SSL_CTX_add_client_CA(context, certificate.get());
    }
  } else {
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
  }
  return std::shared_ptr<const TlsContext>(new TlsContext(std::move(impl)));
}

std::shared_ptr<const TlsContext> TlsContext::ForOption(const SslOption& option, bool forClient) {
  if (forClient) {
    const auto* client = dynamic_cast<const ClientSslOption*>(&option);
    if (client == nullptr) throw InvalidCastException(kNotClientOption);
    return ForClient(*client);
  }
  const auto* service = dynamic_cast<const ServiceSslOption*>(&option);
  if (service == nullptr) throw InvalidCastException(kNotServiceOption);
  return ForService(*service);
}

}  // namespace Corvane
