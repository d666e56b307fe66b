// rpc_call_1 and rpc_call_8: blocking calls of a method that echoes a 32-byte text, by 1 and by 8
// callers, each over a connection of its own. The baseline is the same exchange on bare blocking
// sockets with TCP_NODELAY and a thread at each end of each connection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "BlockingSockets.h"

#include <corvane/core/TypeBuilder.h>
#include <corvane/rpc/attributes/CorvaneRpcAttribute.h>
#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/rpc/config/RpcConfigExtensions.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/rpc/registry/RpcStoreExtensions.h>
#include <corvane/rpc/servers/RpcServer.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcBuilders.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>

namespace {

// Both ends of the baseline read exactly this many bytes per message, since its stream carries no
// length prefix.
constexpr size_t kTextSize = 32;
constexpr const char* kToken = "bench-token";

// Built once and then only read, so the threads of the 8-caller cases can share it and keep
// pointers into it.
const std::string& Text() {
  static const std::string text(kTextSize, 'x');
  return text;
}

struct EchoServer : Corvane::RpcServer {
  std::string Echo(std::string text) { return text; }

  static void Describe(Corvane::TypeBuilder<EchoServer>& type) {
    type.Name("EchoServer");
    type.Method("Echo", &EchoServer::Echo, {"text"}).With(Corvane::CorvaneRpcAttribute{});
  }
};

/// One service for every case and caller; it lives as long as the process.
Corvane::TcpCorvaneRpcService& RpcService() {
  using namespace Corvane;
  // The initializer runs once even when eight threads arrive together; the others wait until the
  // service is built, so they all read the same endpoint.
  static std::shared_ptr<TcpCorvaneRpcService> service = [] {
    auto config = std::make_shared<CorvaneConfig>();
    // Port 0 lets the system pick a free port; clients learn the real one from Monitors().
    SetListenIPHosts(*config, {IPHost("127.0.0.1:0")});
    SetVerifyToken(*config, kToken);
    UseNoDelay(*config);
    ConfigureRpcStore(*config, [](RpcStore& store) { RegisterServer<EchoServer>(store); });
    return BuildWithTcpCorvaneRpcService(config);
  }();
  return *service;
}

// Runs once per benchmark thread, so in the 8-caller case each thread builds, uses and disposes a
// client of its own while all share one service. The client is built before the timed loop and is
// not measured.
void RpcCallCorvane(benchmark::State& state) {
  using namespace Corvane;
  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, IPHost(RpcService().Monitors().front().EndPoint().ToString()));
  SetVerifyToken(*config, kToken);
  UseNoDelay(*config);
  auto client = BuildWithTcpCorvaneRpcClient(config);
  for (auto _ : state) {
    // The key is the described type and method names in lower case, joined by a dot. An answer of
    // another length ends the run as an error.
    if (client->Invoke<std::string>("echoserver.echo", InvokeOption::WaitInvoke, Text()).size() !=
        kTextSize) {
      state.SkipWithError("echo lost");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  client->Dispose();
}

using BenchSockets::ReadAll;
using BenchSockets::SetNoDelay;
using BenchSockets::WriteAll;

/// A blocking echo listener with a thread per connection, for the whole process.
uint16_t BaselinePort() {
  // The static makes one listener serve every baseline caller. bind gets port 0 from the zeroed
  // address, and getsockname then reads back the chosen port.
  static const uint16_t port = [] {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 64) != 0)
      throw std::runtime_error("listen failed");
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Starts after listen has succeeded, so a client that connects before the first accept waits
    // in the backlog.
    std::thread([listener] {
      for (;;) {
        int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) return;
        // Captures fd by value, as the loop moves on to the next connection while this thread
        // still uses it.
        std::thread([fd] {
          SetNoDelay(fd);
          std::array<uint8_t, kTextSize> text{};
          // The condition does all the work: it reads 32 bytes, sends them back and repeats until
          // the client closes its socket or a call fails, which lets the thread close its end and
          // finish.
          while (ReadAll(fd, text.data(), text.size()) && WriteAll(fd, text.data(), text.size())) {
          }
          ::close(fd);
        }).detach();
      }
    }).detach();
    return ntohs(address.sin_port);
  }();
  return port;
}

void RpcCallBaseline(benchmark::State& state) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  SetNoDelay(fd);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(BaselinePort());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    state.SkipWithError("connect failed");
  std::array<uint8_t, kTextSize> reply{};
  const auto* request = reinterpret_cast<const uint8_t*>(Text().data());
  for (auto _ : state) {
    // Writing a full request and then blocking for the full reply keeps one message in flight per
    // connection.
    if (!WriteAll(fd, request, kTextSize) || !ReadAll(fd, reply.data(), reply.size())) {
      state.SkipWithError("echo failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  ::close(fd);
}

}  // namespace

BENCHMARK(RpcCallCorvane)->Name("rpc_call_1/corvane")->UseRealTime()->Threads(1);
BENCHMARK(RpcCallBaseline)->Name("rpc_call_1/baseline")->UseRealTime()->Threads(1);
// Threads(8) runs the function in eight threads at once, and their item counts add up, so the rate
// covers all callers. Wall-clock time matters here because callers spend much of a round blocked,
// which CPU time would not show.
BENCHMARK(RpcCallCorvane)->Name("rpc_call_8/corvane")->UseRealTime()->Threads(8);
BENCHMARK(RpcCallBaseline)->Name("rpc_call_8/baseline")->UseRealTime()->Threads(8);
