#pragma once
// A CorvaneRpc TCP service on a loopback port of the system's choosing, and clients for it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/rpc/config/RpcConfigExtensions.h>
#include <corvane/rpc/registry/RpcStoreExtensions.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcClient.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcService.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>

#include "ActorServers.h"

namespace Corvane::Testing {

inline constexpr std::chrono::milliseconds kConnectTimeout{3000};

/// A plain blocking socket to 127.0.0.1, for talking the protocol with hand-written bytes.
class RawPeer {
 public:
  explicit RawPeer(int port) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawPeer() { ::close(m_fd); }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  bool Connected() const { return m_connected; }
  bool Write(const std::vector<uint8_t>& bytes) const {
    size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }
  /// The next frame's body (after its 4-byte little-endian length); none at the end of the stream
  /// or after `timeout`.
  std::optional<std::vector<uint8_t>> ReadFrame(
      std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
    std::vector<uint8_t> header;
    if (!Read(header, 4, timeout)) return std::nullopt;
    uint32_t length = header[0] | header[1] << 8 | header[2] << 16 | static_cast<uint32_t>(header[3]) << 24;
    std::vector<uint8_t> body;
    if (!Read(body, length, timeout)) return std::nullopt;
    return body;
  }
  /// True when the service closed the connection within `timeout`.
  bool ClosedWithin(std::chrono::milliseconds timeout) const {
    std::vector<uint8_t> ignored;
    while (Read(ignored, 1, timeout)) ignored.clear();
    return m_ended;
  }

 private:
  bool Read(std::vector<uint8_t>& bytes, size_t count, std::chrono::milliseconds timeout) const {
    bytes.resize(count);
    size_t got = 0;
    while (got < count) {
      pollfd entry{m_fd, POLLIN, 0};
      if (::poll(&entry, 1, static_cast<int>(timeout.count())) != 1) return false;
      ssize_t n = ::recv(m_fd, bytes.data() + got, count - got, 0);
      if (n <= 0) {
        m_ended = true;
        return false;
      }
      got += static_cast<size_t>(n);
    }
    return true;
  }

  int m_fd;
  bool m_connected = false;
  mutable bool m_ended = false;
};

/// A running service whose registry holds a Toolbox.
template <class TService = TcpCorvaneRpcService>
struct RpcServiceHost {
  explicit RpcServiceHost(std::function<void(CorvaneConfig&)> configure = {}) {
    auto config = std::make_shared<CorvaneConfig>();
    SetListenIPHosts(*config, {IPHost("127.0.0.1", 0)});
    SetVerifyToken(*config, kToken);
    ConfigureRpcStore(*config, [this](RpcStore& store) { RegisterServer<Toolbox>(store, Tools); });
    if (configure) configure(*config);
    Service->Setup(config);
    Service->Start();
  }
  ~RpcServiceHost() { Service->Dispose(); }

  int Port() const { return Service->Monitors().at(0).EndPoint().Port; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(Port()); }

  /// A client set up for this service, not yet connected; `configure` may change its settings.
  template <class TClient = TcpCorvaneRpcClient>
  std::shared_ptr<TClient> NewClient(const std::function<void(CorvaneConfig&)>& configure = {}) const {
    auto config = std::make_shared<CorvaneConfig>();
    SetRemoteIPHost(*config, Host());
    SetVerifyToken(*config, kToken);
    ConfigureRpcStore(*config, [](RpcStore& store) { RegisterServer<Peer>(store); });
    if (configure) configure(*config);
    auto client = std::make_shared<TClient>();
    client->Setup(config);
    return client;
  }
  /// A client connected and admitted.
  template <class TClient = TcpCorvaneRpcClient>
  std::shared_ptr<TClient> Connected(const std::function<void(CorvaneConfig&)>& configure = {}) const {
    auto client = NewClient<TClient>(configure);
    client->Connect(kConnectTimeout);
    return client;
  }

  std::shared_ptr<Toolbox> Tools = std::make_shared<Toolbox>();
  std::shared_ptr<TService> Service = std::make_shared<TService>();
};

}  // namespace Corvane::Testing
