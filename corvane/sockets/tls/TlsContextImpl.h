#pragma once
// What a TlsContext holds and what its verification hooks need of a session (internal:
// includes OpenSSL).

#include <string>
#include <vector>

#include <corvane/sockets/tls/OpenSsl.h>
#include <corvane/sockets/tls/TlsContext.h>

namespace Corvane {

namespace detail {

/// A certificate with its key and chain, ready to present.
struct TlsIdentity {
  X509Ptr Leaf;
  PKeyPtr Key;
  X509StackPtr Chain;
};

/// The verification record of one handshake; the session points its SSL object's app data here.
struct TlsVerification {
  ITcpClientBase* Sender = nullptr;
  const CertificateValidationCallback* Callback = nullptr;
  SslPolicyErrors Errors = SslPolicyErrors::None;
  int FirstError = 0;    // X509_V_ERR_... of the first problem found, 0 when none
  bool Refused = false;  // the peer's certificate was refused
  std::string Refusal;   // why, when no X509 error says it
};

}  // namespace detail

struct TlsContext::Impl {
  detail::SslCtxPtr Context;
  bool IsClient = false;
  std::string TargetHost;
  CertificateValidationCallback Callback;
  std::vector<detail::TlsIdentity> ClientIdentities;
};

}  // namespace Corvane
