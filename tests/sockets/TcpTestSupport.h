#pragma once
// What the TCP tests share: a blocking loopback listener and peer-side reads and writes, a client
// that records what its handlers see, and a TLS peer with the test certificates.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/core/Stream.h>
#include <corvane/sockets/adapters/FixedHeaderPackageAdapter.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/tcp/TcpClientBase.h>
#include <corvane/sockets/tls/TlsSession.h>

#include "TlsTestSupport.h"

namespace Corvane::Testing {

using Bytes = std::vector<uint8_t>;

inline constexpr std::chrono::seconds kWait{10};

/// Waits until a condition holds, checking whenever Update is called; false after kWait.
class Signal {
 public:
  /// Runs `change` under the lock and wakes the waiters.
  template <class Change>
  void Update(Change change) {
    std::lock_guard lock(m_mutex);
    change();
    m_changed.notify_all();
  }
  template <class Pred>
  bool WaitFor(Pred done) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, kWait, done);
  }
  std::mutex& Mutex() { return m_mutex; }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
};

/// The loopback address of one family at `port`; returns its length.
inline socklen_t LoopbackAddress(bool ipv6, int port, sockaddr_storage& address) {
  address = {};
  if (ipv6) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    v6->sin6_family = AF_INET6;
    v6->sin6_addr = in6addr_loopback;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    return sizeof(sockaddr_in6);
  }
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  v4->sin_family = AF_INET;
  v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  v4->sin_port = htons(static_cast<uint16_t>(port));
  return sizeof(sockaddr_in);
}

/// A blocking connection to the loopback address of one family.
inline UniqueFd ConnectRaw(bool ipv6, int port) {
  UniqueFd fd(::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_storage address;
  socklen_t length = LoopbackAddress(ipv6, port, address);
  EXPECT_EQ(::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), length), 0) << std::strerror(errno);
  return fd;
}

/// A blocking POSIX listener on the loopback address of one family, at a port the system chose.
class PlainListener {
 public:
  explicit PlainListener(bool ipv6 = false, int backlog = 16)
      : m_fd(::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0)) {
    sockaddr_storage address{};
    socklen_t length;
    if (ipv6) {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
      v6->sin6_family = AF_INET6;
      v6->sin6_addr = in6addr_loopback;
      length = sizeof(sockaddr_in6);
    } else {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
      v4->sin_family = AF_INET;
      v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      length = sizeof(sockaddr_in);
    }
    EXPECT_EQ(::bind(m_fd.Get(), reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::listen(m_fd.Get(), backlog), 0);
    length = sizeof(address);
    ::getsockname(m_fd.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                        : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    m_host = std::string(ipv6 ? "[::1]" : "127.0.0.1") + ":" + std::to_string(m_port);
  }
  const std::string& Host() const { return m_host; }
  int Port() const { return m_port; }
  /// The next connection, blocking.
  UniqueFd Accept() const {
    pollfd entry{m_fd.Get(), POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(std::chrono::milliseconds(kWait).count())) != 1) return UniqueFd();
    return UniqueFd(::accept(m_fd.Get(), nullptr, nullptr));
  }

 private:
  UniqueFd m_fd;
  int m_port = 0;
  std::string m_host;
};

inline std::span<const uint8_t> TextBytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string AsText(const Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

inline void WriteAll(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ASSERT_GT(sent, 0);
    bytes = bytes.subspan(static_cast<size_t>(sent));
  }
}

/// A peer's blocking read: the count read, 0 at the end of the stream.
using PeerRead = std::function<size_t(std::span<uint8_t>)>;

inline PeerRead ReaderOf(int fd) {
  return [fd](std::span<uint8_t> buffer) {
    ssize_t received = ::recv(fd, buffer.data(), buffer.size(), 0);
    return received > 0 ? static_cast<size_t>(received) : 0;
  };
}
inline PeerRead ReaderOf(TlsSession& session) {
  return [&session](std::span<uint8_t> buffer) { return session.Read(buffer); };
}

/// Reads exactly `count` bytes; fewer when the stream ends.
inline Bytes ReadExactly(const PeerRead& read, size_t count) {
  Bytes bytes(count);
  size_t got = 0;
  while (got < count) {
    size_t received = read(std::span(bytes).subspan(got));
    if (received == 0) break;
    got += received;
  }
  bytes.resize(got);
  return bytes;
}
inline Bytes ReadExactly(int fd, size_t count) {
  return ReadExactly(ReaderOf(fd), count);
}

/// Reads `length` bytes from a connection's stream; fewer when it ends.
inline std::string ReadText(Stream& stream, size_t length) {
  std::string text;
  uint8_t buffer[64];
  while (text.size() < length) {
    int32_t count = stream.Read(std::span(buffer).first(std::min(sizeof buffer, length - text.size())));
    if (count <= 0) break;
    text.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(count));
  }
  return text;
}

/// The body behind its length as a 4-byte little-endian header.
inline Bytes Frame(const std::string& body) {
  Bytes frame;
  auto length = static_cast<uint32_t>(body.size());
  for (int shift = 0; shift < 32; shift += 8) frame.push_back(static_cast<uint8_t>(length >> shift));
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

/// The body of the next fixed-header frame; false at the end of the stream.
inline bool ReadFrame(const PeerRead& read, std::string& body) {
  Bytes header = ReadExactly(read, 4);
  if (header.size() != 4) return false;
  uint32_t length = 0;
  for (int index = 3; index >= 0; --index) length = length << 8 | header[static_cast<size_t>(index)];
  Bytes bytes = ReadExactly(read, length);
  body.assign(bytes.begin(), bytes.end());
  return bytes.size() == length;
}

/// A non-blocking connect to 127.0.0.1:port that is left to finish or hang.
inline UniqueFd StartConnect(int port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  (void)::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address));
  return fd;
}

/// Polls a state that nothing announces (reference and descriptor counts) until it holds.
template <class Pred>
bool EventuallyTrue(Pred done) {
  auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

/// What a client's handlers record. Shared with the handlers, which may still run on a loop
/// thread after a test's Dispose returned from inside a handler.
struct Record {
  Signal Changed;
  std::vector<std::string> Bodies;
  std::vector<DisconnectEventArgs> Disconnects;
  int Connects = 0;
};

/// A client and what it saw.
template <class TClient = TcpClient>
struct ObservedClient {
  std::shared_ptr<TClient> Client = std::make_shared<TClient>();
  std::shared_ptr<Record> State = std::make_shared<Record>();
  Signal& Changed = State->Changed;
  std::vector<std::string>& Bodies = State->Bodies;
  std::vector<DisconnectEventArgs>& Disconnects = State->Disconnects;
  int& Connects = State->Connects;

  /// `configure` may change the configuration before Setup.
  explicit ObservedClient(const std::string& host, DataHandlingAdapterFactory adapter = {},
                          const std::function<void(CorvaneConfig&)>& configure = {}) {
    auto config = std::make_shared<CorvaneConfig>();
    SetRemoteIPHost(*config, host);
    if (adapter) SetDataHandlingAdapter(*config, std::move(adapter));
    if (configure) configure(*config);
    Client->Setup(config);
    Client->Received().Add([state = State](TcpClient&, ByteBlock* block, IRequestInfo*) {
      state->Changed.Update([&] {
        state->Bodies.emplace_back(reinterpret_cast<const char*>(block->Buffer()),
                                   static_cast<size_t>(block->Length()));
      });
    });
    Client->Connected().Add([state = State](ITcpClient&, MsgEventArgs& e) {
      EXPECT_EQ(e.Message, "连接成功");
      state->Changed.Update([&] { ++state->Connects; });
    });
    Client->Disconnected().Add([state = State](ITcpClientBase&, DisconnectEventArgs& e) {
      state->Changed.Update([&] { state->Disconnects.push_back(e); });
    });
  }
  ~ObservedClient() { Client->Dispose(); }

  std::string Joined() {
    std::lock_guard lock(Changed.Mutex());
    return JoinedLocked();
  }
  /// For conditions of Changed.WaitFor, which hold the lock already.
  std::string JoinedLocked() const {
    std::string all;
    for (const auto& body : Bodies) all += body;
    return all;
  }
  size_t DisconnectCount() {
    std::lock_guard lock(Changed.Mutex());
    return Disconnects.size();
  }
};
using Observed = ObservedClient<>;

inline DataHandlingAdapterFactory FixedHeader() {
  return [] { return std::make_shared<FixedHeaderPackageAdapter>(); };
}

/// A client option that trusts the test authority and checks `targetHost`.
inline std::shared_ptr<const SslOption> TrustingOption(std::string targetHost) {
  auto option = std::make_shared<ClientSslOption>();
  option->TargetHost = std::move(targetHost);
  option->TrustedRoots = {TestPki::Get().Ca.Root()};
  return option;
}

/// One accepted connection of a test peer, with its TLS session once the handshake is done.
struct TlsPeer {
  UniqueFd Fd;
  std::unique_ptr<TlsSession> Session;
  std::exception_ptr Error;

  /// The server handshake with the test certificate on the accepted descriptor.
  void Handshake() {
    ServiceSslOption option;
    option.Certificate = TestPki::Get().Server;
    try {
      Session = TlsSession::Accept(Fd.Get(), option, std::chrono::steady_clock::now() + kWait);
    } catch (...) {
      Error = std::current_exception();
    }
  }
};

/// Accepts one connection on a thread and runs the server handshake.
inline std::thread AcceptTls(const PlainListener& listener, TlsPeer& peer) {
  return std::thread([&] {
    peer.Fd = listener.Accept();
    peer.Handshake();
  });
}

}  // namespace Corvane::Testing
