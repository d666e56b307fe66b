#pragma once
// A running TCP service of any type on a loopback port the system chose, with a log and the lines
// its events write, for the tests of the components built on services and clients.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <corvane/core/container/ContainerExtension.h>
#include <corvane/sockets/tcp/TcpService.h>

#include "AdapterTestSupport.h"
#include "TcpTestSupport.h"

namespace Corvane::Testing {

/// The valid bytes of a block as text; empty for none.
inline std::string BlockText(const ByteBlock* block) {
  if (block == nullptr) return {};
  auto bytes = block->Span();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

/// Lines that handlers on other threads add.
class Lines {
 public:
  void Add(std::string line) {
    m_signal.Update([&] { m_lines.push_back(std::move(line)); });
  }
  bool WaitFor(const std::string& line) {
    return m_signal.WaitFor([&] { return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end(); });
  }
  bool WaitForCount(size_t count) {
    return m_signal.WaitFor([&] { return m_lines.size() >= count; });
  }
  std::vector<std::string> All() {
    std::lock_guard lock(m_signal.Mutex());
    return m_lines;
  }

 private:
  Signal m_signal;
  std::vector<std::string> m_lines;
};

/// A service of type TService (whose connections are TClients), set up and started on 127.0.0.1 at a port the
/// system chose (or at `port`). Its log records, and `Events` gets "received {id} {text}" and "disconnected
/// {id} {why}".
template <class TService = TcpService, class TClient = SocketClient>
struct RunningService {
  explicit RunningService(const std::function<void(CorvaneConfig&)>& configure = {}, int port = 0) {
    RegisterSingleton<ILog>(*Config->Container(), Log);
    SetListenIPHosts(*Config, {IPHost("127.0.0.1", port)});
    if (configure) configure(*Config);
    Service->Disconnected().Add([events = Events](auto& client, DisconnectEventArgs& e) {
      events->Add("disconnected " + client.ID() + " " + e.Message);
    });
    if constexpr (std::is_base_of_v<TcpService, TService>) {
      Service->Received().Add([events = Events](SocketClient& client, ByteBlock* block, IRequestInfo*) {
        events->Add("received " + client.ID() + " " + BlockText(block));
      });
    }
    Service->Setup(Config);
    Service->Start();
  }
  ~RunningService() { Service->Dispose(); }

  int Port() const { return Service->Monitors().at(0).EndPoint().Port; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(Port()); }
  /// The connection of this ID once it is online.
  std::shared_ptr<TClient> Client(const std::string& id) const {
    std::shared_ptr<TClient> client;
    EventuallyTrue([&] { return Service->TryGetSocketClient(id, client) && client->Online(); });
    return client;
  }

  std::shared_ptr<CorvaneConfig> Config = std::make_shared<CorvaneConfig>();
  std::shared_ptr<RecordingLog> Log = std::make_shared<RecordingLog>();
  std::shared_ptr<Lines> Events = std::make_shared<Lines>();
  std::shared_ptr<TService> Service = std::make_shared<TService>();
};

/// A loopback port of this socket type (SOCK_STREAM, SOCK_DGRAM) that was free a moment ago, for
/// a component that must come back on it or that cannot say where it is bound.
inline int FreePort(int type) {
  UniqueFd fd(::socket(AF_INET, type, 0));
  sockaddr_storage address;
  socklen_t length = LoopbackAddress(false, 0, address);
  ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), length);
  ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

/// Reads up to `count` bytes, for at most kWait; fewer when the stream ends (`ended` then) or
/// nothing more comes in time.
inline std::string ReadWithin(int fd, size_t count, bool* ended = nullptr) {
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + kWait;
  while (text.size() < count && std::chrono::steady_clock::now() < deadline) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, 50) <= 0) continue;
    char buffer[256];
    ssize_t received = ::recv(fd, buffer, std::min(sizeof(buffer), count - text.size()), MSG_DONTWAIT);
    if (received <= 0) {
      if (ended != nullptr) *ended = true;
      break;
    }
    text.append(buffer, static_cast<size_t>(received));
  }
  return text;
}

/// True when the peer ends the stream (or resets it) within kWait; what comes before is dropped.
inline bool EndedByPeer(int fd) {
  bool ended = false;
  ReadWithin(fd, SIZE_MAX, &ended);
  return ended;
}

}  // namespace Corvane::Testing
