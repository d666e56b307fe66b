#pragma once
// The TLS options of a connection, stored under the configuration key "SslOption": a
// ClientSslOption for a connecting client, a ServiceSslOption for a service and its accepted
// connections. Plain records; a TlsContext is built from one (see TlsContext.h).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <corvane/sockets/tls/Certificate.h>

namespace Corvane {

class ITcpClientBase;

/// The protocol versions a connection may negotiate. Versions below TLS 1.2 are never offered.
enum class SslProtocols : uint32_t {
  None = 0,  ///< no choice made: the same as Default
  Tls12 = 0x0C00,
  Tls13 = 0x3000,
  Default = Tls12 | Tls13,
};
constexpr SslProtocols operator|(SslProtocols a, SslProtocols b) {
  return static_cast<SslProtocols>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr SslProtocols operator&(SslProtocols a, SslProtocols b) {
  return static_cast<SslProtocols>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}

/// What the verification of a peer's certificate found wrong; a flag set.
enum class SslPolicyErrors : uint32_t {
  None = 0,
  RemoteCertificateNotAvailable = 1,  ///< the peer sent no certificate
  RemoteCertificateNameMismatch = 2,  ///< the certificate names neither the target host nor its address
  RemoteCertificateChainErrors = 4,   ///< untrusted issuer, expired, revoked, no revocation list, ...
};
constexpr SslPolicyErrors operator|(SslPolicyErrors a, SslPolicyErrors b) {
  return static_cast<SslPolicyErrors>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr SslPolicyErrors operator&(SslPolicyErrors a, SslPolicyErrors b) {
  return static_cast<SslPolicyErrors>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}

/// Decides whether a peer's certificate is accepted. Called once per handshake, on the thread that
/// runs it, with the connection (may be null), the peer's certificate, the chain as built (the
/// certificate first) and everything the verification found wrong. An exception refuses.
using CertificateValidationCallback =
    std::function<bool(ITcpClientBase* sender, const Certificate& certificate,
                       const std::vector<Certificate>& chain, SslPolicyErrors errors)>;

/// Settings shared by both ends.
struct SslOption {
  virtual ~SslOption() = default;

  Corvane::SslProtocols SslProtocols = Corvane::SslProtocols::Default;
  /// Also refuse a certificate that no revocation list in the trust store covers, or that one
  /// lists. The lists come from the system's trust folder and from `RevocationLists`; none are
  /// fetched from the network.
  bool CheckCertificateRevocation = false;
  /// Empty: a certificate is accepted only when the verification found nothing wrong.
  Corvane::CertificateValidationCallback CertificateValidationCallback;
  /// Issuers trusted besides the system's roots (keys are ignored).
  std::vector<Certificate> TrustedRoots;
  /// PEM text of revocation lists (X509 CRL blocks) to add to the trust store.
  std::vector<std::string> RevocationLists;
};

/// The connecting end. The system's roots (and `TrustedRoots`) verify the server.
struct ClientSslOption : SslOption {
  /// The name or address the server's certificate must carry, also sent as SNI when it is a
  /// name. Empty: the remote host the connection was made to.
  std::string TargetHost;
  /// Certificates with their keys offered when the server asks for one: the first whose issuer
  /// the server names as acceptable, else the first. Empty by default.
  std::vector<Certificate> ClientCertificates;
};

/// The accepting end.
struct ServiceSslOption : SslOption {
  /// The service's certificate with its private key; required.
  Corvane::Certificate Certificate;
  /// Ask every client for a certificate and refuse those that send none or an unverified one.
  /// False: clients are not asked.
  bool ClientCertificateRequired = false;
};

}  // namespace Corvane
