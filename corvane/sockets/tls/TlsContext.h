#pragma once

#include <memory>

#include <corvane/sockets/tls/SslOption.h>

namespace Corvane {

/// The settings of one TLS end made ready for handshakes: protocol versions, trust store (the
/// system's roots, the option's roots and revocation lists), own certificates and the
/// verification rules. Building one reads the system trust store, so a service builds one and
/// shares it across its connections. Immutable once built; safe to share between threads.
class TlsContext {
 public:
  /// For connecting ends. Fails with ArgumentException for an unusable certificate or a
  /// client certificate without key.
  static std::shared_ptr<const TlsContext> ForClient(const ClientSslOption& option);
  /// For accepting ends. Fails with ArgumentNullException "Certificate" when the option has no
  /// certificate, and with ArgumentException when it has no key or the key does not match.
  static std::shared_ptr<const TlsContext> ForService(const ServiceSslOption& option);

  /// The context for an option as stored under "SslOption": it must be a ClientSslOption for a
  /// connecting end (`forClient`) and a ServiceSslOption for an accepting one; an option of the
  /// other kind fails with InvalidCastException.
  static std::shared_ptr<const TlsContext> ForOption(const SslOption& option, bool forClient);

  ~TlsContext();
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;

  bool IsClient() const;

  /// The library objects behind the context; for the socket layer's own use (TlsContextImpl.h).
  struct Impl;
  const Impl& Internals() const { return *m_impl; }

 private:
  explicit TlsContext(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> m_impl;
};

}  // namespace Corvane
