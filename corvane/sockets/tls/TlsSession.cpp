#include <corvane/sockets/tls/TlsSession.h>

#include <arpa/inet.h>
#include <poll.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <openssl/buffer.h>
#include <openssl/err.h>

#include <corvane/core/BlockingScope.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/sockets/tls/TlsContextImpl.h>
#include <corvane/sockets/tls/TlsExceptions.h>
#include <corvane/sockets/tls/TlsSocketIo.h>

namespace Corvane {

namespace {

constexpr const char* kHandshakeFailed = "TLS身份验证失败，信息：{0}";
constexpr const char* kProtocolError = "TLS协议错误，信息：{0}";
constexpr const char* kStreamBroken = "TLS连接已中断，无法继续发送。";
constexpr const char* kStreamClosed = "TLS连接已关闭，无法继续发送。";
constexpr const char* kPeerClosed = "远程终端主动关闭";
constexpr const char* kUnknownFailure = "未知错误";
constexpr const char* kWrongRole = "TLS上下文与连接的角色不符。";
constexpr const char* kUnusableTargetHost = "TargetHost不是可用的主机名或地址。";

// Plaintext handed to the library per call, so that ciphertext goes out while the rest is encrypted.
constexpr size_t kWriteChunk = size_t{64} * 1024;
// Ciphertext taken from the socket per receive: one full record and its header.
constexpr size_t kReceiveChunk = size_t{17} * 1024;
// A memory BIO keeps the largest size it ever held; an idle one larger than this is replaced.
constexpr size_t kIdleBufferLimit = size_t{4} * 1024;

size_t CapacityOf(BIO* bio) {
  BUF_MEM* memory = nullptr;
  BIO_get_mem_ptr(bio, &memory);
  return memory == nullptr ? 0 : memory->max;
}

bool IsIpAddress(const std::string& host) {
  std::array<unsigned char, sizeof(in6_addr)> address{};
  return inet_pton(AF_INET, host.c_str(), address.data()) == 1 ||
         inet_pton(AF_INET6, host.c_str(), address.data()) == 1;
}

std::string WithoutBrackets(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return std::string(host);
}

// Makes the handshake check that the server's certificate names `host`. A name the library cannot
// take would leave the certificate unchecked against any name, so it refuses the connection.
void ExpectPeerName(SSL* ssl, const std::string& host) {
  // The library reads C strings: a NUL would cut the name short and check a shorter one.
  if (host.find('\0') != std::string::npos) throw ArgumentException(kUnusableTargetHost, "TargetHost");
  bool set = false;
  if (IsIpAddress(host)) {
    set = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1;
  } else {
    set = SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 && SSL_set1_host(ssl, host.c_str()) == 1;
  }
  ERR_clear_error();
  if (!set) throw ArgumentException(kUnusableTargetHost, "TargetHost");
}

}  // namespace

struct TlsSession::State {
  State(int fd, std::shared_ptr<const TlsContext> context, ITcpClientBase* sender);

  void Handshake(Clock::time_point deadline);
  bool HandshakeStep(Clock::time_point deadline);  // true when done
  [[noreturn]] void ThrowHandshakeFailure(const detail::OpenSslError& error);
  void ReceiveHandshakeBytes(Clock::time_point deadline);
  std::optional<ReadResult> Decrypt(std::span<uint8_t> buffer);
  void Feed(std::span<const uint8_t> ciphertext);

  // The send turn: one thread at a time moves ciphertext from the library to the socket, so that
  // records leave in the order they were made. Called with TlsMutex held (`lock`).
  bool BeginTurn(std::unique_lock<std::mutex>& lock, detail::SocketDeadline deadline);
  void EndTurn();
  void FlushAndEndTurn(std::unique_lock<std::mutex>& lock, detail::SocketDeadline deadline);
  void FlushReadOutput(std::unique_lock<std::mutex>& lock) noexcept;
  std::vector<uint8_t> TakeOutput();
  // Gives back the buffers of empty BIOs, so that an idle connection holds little. Needs TlsMutex.
  void ReleaseIdleIncoming();
  void ReleaseIdleOutgoing();

  const int Fd;
  const std::shared_ptr<const TlsContext> Context;  // outlives Ssl, which points into it
  detail::SslPtr Ssl;
  BIO* Incoming = nullptr;  // owned by Ssl
  BIO* Outgoing = nullptr;  // owned by Ssl
  detail::TlsVerification Verification;

  // Held for each call into the library only, never while waiting.
  mutable std::mutex TlsMutex;
  std::condition_variable TurnFree;
  bool Sending = false;
  bool WriteFailed = false;
  bool Closing = false;

  std::mutex ReadMutex;  // one reader at a time
  std::atomic<bool> Ended{false};
  std::atomic<bool> CloseNotified{false};
};

TlsSession::State::State(int fd, std::shared_ptr<const TlsContext> context, ITcpClientBase* sender)
    : Fd(fd), Context(std::move(context)), Ssl(SSL_new(Context->Internals().Context.get())) {
  Incoming = BIO_new(BIO_s_mem());
  Outgoing = BIO_new(BIO_s_mem());
  if (Ssl == nullptr || Incoming == nullptr || Outgoing == nullptr) {
    BIO_free(Incoming);
    BIO_free(Outgoing);
    throw TlsException(Format(kProtocolError, {detail::TakeOpenSslError(kUnknownFailure).Text}));
  }
  SSL_set_bio(Ssl.get(), Incoming, Outgoing);
  Verification.Sender = sender;
  Verification.Callback = &Context->Internals().Callback;
  SSL_set_app_data(Ssl.get(), &Verification);
}

// Runs before the session is shared, so it takes no lock (the validation callback runs inside).
void TlsSession::State::Handshake(Clock::time_point deadline) {
  try {
    while (!HandshakeStep(deadline)) ReceiveHandshakeBytes(deadline);
  } catch (const AuthenticationException&) {
    throw;
  } catch (const TlsException& error) {
    // A socket failure before the handshake is done is a failed authentication too.
    throw AuthenticationException(Format(kHandshakeFailed, {error.what()}), Verification.Errors);
  }
}

bool TlsSession::State::HandshakeStep(Clock::time_point deadline) {
  ERR_clear_error();
  int result = SSL_do_handshake(Ssl.get());
  int error = result == 1 ? SSL_ERROR_NONE : SSL_get_error(Ssl.get(), result);
  if (error == SSL_ERROR_NONE || error == SSL_ERROR_WANT_READ) {
    detail::SendAll(Fd, TakeOutput(), deadline);
    return result == 1;
  }
  detail::OpenSslError failure = detail::TakeOpenSslError(kUnknownFailure);
  try {
    detail::SendAll(Fd, TakeOutput(), deadline);
  } catch (...) {
    // The alert that tells the peer why is a courtesy; the refusal itself is what counts.
  }
  ThrowHandshakeFailure(failure);
}

void TlsSession::State::ThrowHandshakeFailure(const detail::OpenSslError& error) {
  std::string reason = error.Text;
  if (Verification.Refused) {
    reason = Verification.FirstError != 0 ? X509_verify_cert_error_string(Verification.FirstError)
                                          : Verification.Refusal;
  } else if (ERR_GET_REASON(error.Code) == SSL_R_PEER_DID_NOT_RETURN_A_CERTIFICATE) {
    Verification.Errors = Verification.Errors | SslPolicyErrors::RemoteCertificateNotAvailable;
  }
  throw AuthenticationException(Format(kHandshakeFailed, {reason}), Verification.Errors);
}

void TlsSession::State::ReceiveHandshakeBytes(Clock::time_point deadline) {
  std::array<uint8_t, kReceiveChunk> ciphertext;
  for (;;) {
    detail::Received received = detail::ReceiveSome(Fd, ciphertext);
    if (received.EndOfStream)
      throw AuthenticationException(Format(kHandshakeFailed, {kPeerClosed}), Verification.Errors);
    if (!received.WouldBlock) return Feed(std::span(ciphertext).first(received.Count));
    if (!detail::WaitSocket(Fd, POLLIN, deadline)) detail::ThrowTimeout();
  }
}

void TlsSession::State::Feed(std::span<const uint8_t> ciphertext) {
  // A memory BIO takes everything it is given.
  BIO_write(Incoming, ciphertext.data(), static_cast<int>(ciphertext.size()));
}

std::optional<TlsSession::ReadResult> TlsSession::State::Decrypt(std::span<uint8_t> buffer) {
  if (Ended) return ReadResult{ReadStatus::Closed, 0};
  std::unique_lock lock(TlsMutex);
  ERR_clear_error();
  size_t count = 0;
  int result = SSL_read_ex(Ssl.get(), buffer.data(), buffer.size(), &count);
  int error = result == 1 ? SSL_ERROR_NONE : SSL_get_error(Ssl.get(), result);
  detail::OpenSslError failure;
  if (error == SSL_ERROR_SSL || error == SSL_ERROR_SYSCALL)
    failure = detail::TakeOpenSslError(kUnknownFailure);
  FlushReadOutput(lock);
  switch (error) {
    case SSL_ERROR_NONE:
      return ReadResult{ReadStatus::Data, count};
    case SSL_ERROR_WANT_READ:
      return std::nullopt;
    case SSL_ERROR_ZERO_RETURN:
      CloseNotified = true;
      Ended = true;
      return ReadResult{ReadStatus::Closed, 0};
    default:
      throw TlsException(Format(kProtocolError, {failure.Text}));
  }
}

bool TlsSession::State::BeginTurn(std::unique_lock<std::mutex>& lock, detail::SocketDeadline deadline) {
  if (Sending) {
    BlockingScope blocking;
    auto free = [this] { return !Sending; };
    if (deadline) {
      TurnFree.wait_until(lock, *deadline, free);
    } else {
      TurnFree.wait(lock, free);
    }
  }
  if (Sending) return false;
  Sending = true;
  return true;
}

void TlsSession::State::EndTurn() {
  Sending = false;
  ReleaseIdleOutgoing();
  TurnFree.notify_all();
}

void TlsSession::State::ReleaseIdleIncoming() {
  if (BIO_ctrl_pending(Incoming) != 0 || CapacityOf(Incoming) <= kIdleBufferLimit) return;
  if (BIO* fresh = BIO_new(BIO_s_mem())) {
    SSL_set0_rbio(Ssl.get(), fresh);
    Incoming = fresh;
  }
}

void TlsSession::State::ReleaseIdleOutgoing() {
  if (BIO_ctrl_pending(Outgoing) != 0 || CapacityOf(Outgoing) <= kIdleBufferLimit) return;
  if (BIO* fresh = BIO_new(BIO_s_mem())) {
    SSL_set0_wbio(Ssl.get(), fresh);
    Outgoing = fresh;
  }
}

// Ends the turn only once the library has nothing left to send, so that ciphertext a reader
// queued meanwhile is never stranded.
void TlsSession::State::FlushAndEndTurn(std::unique_lock<std::mutex>& lock, detail::SocketDeadline deadline) {
  try {
    for (std::vector<uint8_t> output = TakeOutput(); !output.empty(); output = TakeOutput()) {
      lock.unlock();
      detail::SendAll(Fd, output, deadline);
      lock.lock();
    }
  } catch (...) {
    if (!lock.owns_lock()) lock.lock();
    WriteFailed = true;
    EndTurn();
    throw;
  }
  EndTurn();
}

// What a read makes the library send (a key update reply, an alert) goes out with the current
// writer's turn, or in a turn of its own when nobody writes.
void TlsSession::State::FlushReadOutput(std::unique_lock<std::mutex>& lock) noexcept {
  if (Sending || BIO_ctrl_pending(Outgoing) == 0) return;
  Sending = true;
  try {
    FlushAndEndTurn(lock, std::nullopt);
  } catch (...) {
    // WriteFailed is set: the next write reports the failure.
  }
}

std::vector<uint8_t> TlsSession::State::TakeOutput() {
  std::vector<uint8_t> output(BIO_ctrl_pending(Outgoing));
  if (!output.empty()) BIO_read(Outgoing, output.data(), static_cast<int>(output.size()));
  return output;
}

TlsSession::TlsSession(std::unique_ptr<State> state) : m_state(std::move(state)) {}

TlsSession::~TlsSession() = default;

std::unique_ptr<TlsSession> TlsSession::Connect(int fd, std::shared_ptr<const TlsContext> context,
                                                std::string_view remoteHost, Clock::time_point deadline,
                                                ITcpClientBase* sender) {
  if (context == nullptr) throw ArgumentNullException("context");
  if (!context->IsClient()) throw ArgumentException(kWrongRole, "context");
  const std::string& targetHost = context->Internals().TargetHost;
  std::string host = WithoutBrackets(targetHost.empty() ? remoteHost : std::string_view(targetHost));
  if (host.empty()) throw ArgumentNullException("TargetHost");

  auto state = std::make_unique<State>(fd, std::move(context), sender);
  SSL* ssl = state->Ssl.get();
  SSL_set_connect_state(ssl);
  SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  ExpectPeerName(ssl, host);
  state->Handshake(deadline);
  return std::unique_ptr<TlsSession>(new TlsSession(std::move(state)));
}

std::unique_ptr<TlsSession> TlsSession::Connect(int fd, const ClientSslOption& option,
                                                std::string_view remoteHost, Clock::time_point deadline,
                                                ITcpClientBase* sender) {
  return Connect(fd, TlsContext::ForClient(option), remoteHost, deadline, sender);
}

std::unique_ptr<TlsSession> TlsSession::Accept(int fd, std::shared_ptr<const TlsContext> context,
                                               Clock::time_point deadline, ITcpClientBase* sender) {
  if (context == nullptr) throw ArgumentNullException("context");
  if (context->IsClient()) throw ArgumentException(kWrongRole, "context");
  auto state = std::make_unique<State>(fd, std::move(context), sender);
  SSL_set_accept_state(state->Ssl.get());
  state->Handshake(deadline);
  return std::unique_ptr<TlsSession>(new TlsSession(std::move(state)));
}

std::unique_ptr<TlsSession> TlsSession::Accept(int fd, const ServiceSslOption& option,
                                               Clock::time_point deadline, ITcpClientBase* sender) {
  return Accept(fd, TlsContext::ForService(option), deadline, sender);
}

TlsSession::ReadResult TlsSession::TryRead(std::span<uint8_t> buffer) {
  if (buffer.empty()) throw ArgumentOutOfRangeException("buffer", "buffer");
  State& state = *m_state;
  std::lock_guard reading(state.ReadMutex);
  for (;;) {
    if (std::optional<ReadResult> result = state.Decrypt(buffer)) return *result;
    std::array<uint8_t, kReceiveChunk> ciphertext;
    detail::Received received = detail::ReceiveSome(state.Fd, ciphertext);
    if (received.WouldBlock) {
      std::lock_guard lock(state.TlsMutex);
      state.ReleaseIdleIncoming();
      return {ReadStatus::WouldBlock, 0};
    }
    if (received.EndOfStream) {
      state.Ended = true;
      return {ReadStatus::Closed, 0};
    }
    std::lock_guard lock(state.TlsMutex);
    state.Feed(std::span(ciphertext).first(received.Count));
  }
}

size_t TlsSession::Read(std::span<uint8_t> buffer) {
  for (;;) {
    ReadResult result = TryRead(buffer);
    if (result.Status != ReadStatus::WouldBlock) return result.Count;
    detail::WaitSocket(m_state->Fd, POLLIN, std::nullopt);
  }
}

bool TlsSession::HasPendingPlaintext() const {
  std::lock_guard lock(m_state->TlsMutex);
  return SSL_pending(m_state->Ssl.get()) > 0 || BIO_ctrl_pending(m_state->Incoming) > 0;
}

bool TlsSession::PeerSentCloseNotify() const {
  return m_state->CloseNotified;
}

void TlsSession::Write(std::span<const uint8_t> data) {
  State& state = *m_state;
  std::unique_lock lock(state.TlsMutex);
  state.BeginTurn(lock, std::nullopt);
  try {
    while (!data.empty()) {
      if (state.WriteFailed || state.Closing)
        throw TlsException(state.Closing ? kStreamClosed : kStreamBroken);
      size_t written = 0;
      ERR_clear_error();
      if (SSL_write_ex(state.Ssl.get(), data.data(), std::min(data.size(), kWriteChunk), &written) != 1) {
        throw TlsException(Format(kProtocolError, {detail::TakeOpenSslError(kUnknownFailure).Text}));
      }
      data = data.subspan(written);
      std::vector<uint8_t> output = state.TakeOutput();
      lock.unlock();
      detail::SendAll(state.Fd, output, std::nullopt);
      lock.lock();
    }
  } catch (...) {
    if (!lock.owns_lock()) lock.lock();
    state.WriteFailed = true;
    state.EndTurn();
    throw;
  }
  state.FlushAndEndTurn(lock, std::nullopt);
}

bool TlsSession::Close(Clock::time_point deadline) noexcept {
  State& state = *m_state;
  try {
    std::unique_lock lock(state.TlsMutex);
    if (state.Closing) return false;
    state.Closing = true;
    if (!state.BeginTurn(lock, deadline)) return false;
    if (state.WriteFailed) {
      state.EndTurn();
      return false;
    }
    ERR_clear_error();
    SSL_shutdown(state.Ssl.get());
    ERR_clear_error();
    state.FlushAndEndTurn(lock, deadline);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace Corvane
