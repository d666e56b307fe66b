#pragma once

#include <string>

#include <corvane/core/Exceptions.h>
#include <corvane/sockets/tls/SslOption.h>

namespace Corvane {

/// A TLS connection failed after its handshake: a socket error (its text), a protocol error or
/// an alert from the peer.
class TlsException : public CorvaneException {
 public:
  using CorvaneException::CorvaneException;
};

/// The TLS handshake failed: the peer was refused or refused us, or it closed. `PolicyErrors`
/// says what the verification of the peer's certificate found, when it got that far.
class AuthenticationException : public TlsException {
 public:
  explicit AuthenticationException(const std::string& message, SslPolicyErrors errors = SslPolicyErrors::None)
      : TlsException(message), m_errors(errors) {}
  SslPolicyErrors PolicyErrors() const noexcept { return m_errors; }

 private:
  SslPolicyErrors m_errors;
};

}  // namespace Corvane
