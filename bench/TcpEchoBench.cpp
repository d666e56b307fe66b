// tcp_echo: round trips of a 32-byte fixed-header frame on one loopback connection. The baseline
// does the same exchange on bare blocking sockets with TCP_NODELAY and a thread at each end.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <benchmark/benchmark.h>

#include "BlockingSockets.h"

#include <corvane/buffers/ByteBlock.h>
#include <corvane/sockets/adapters/FixedHeaderPackageAdapter.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/tcp/TcpClientBase.h>
#include <corvane/sockets/tcp/TcpService.h>

namespace {

constexpr size_t kBodySize = 32;
constexpr size_t kHeaderSize = 4;
using Frame = std::array<uint8_t, kHeaderSize + kBodySize>;

Frame MakeFrame() {
  Frame frame{};
  uint32_t length = kBodySize;  // little endian, as the fixed-header adapter writes it
  std::memcpy(frame.data(), &length, sizeof length);
  for (size_t i = 0; i < kBodySize; ++i) frame[kHeaderSize + i] = static_cast<uint8_t>('a' + i % 26);
  return frame;
}

using BenchSockets::ReadAll;
using BenchSockets::SetNoDelay;
using BenchSockets::WriteAll;

/// A listening socket on 127.0.0.1 and an OS-chosen port.
int Listen(uint16_t& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 1) != 0)
    throw std::runtime_error("listen failed");
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

void TcpEchoBaseline(benchmark::State& state) {
  uint16_t port = 0;
  int listener = Listen(port);
  std::thread server([listener] {
    int fd = ::accept(listener, nullptr, nullptr);
    SetNoDelay(fd);
    Frame frame{};
    // Reads the header, then the body it announces, and sends the whole frame back.
    while (ReadAll(fd, frame.data(), kHeaderSize) && ReadAll(fd, frame.data() + kHeaderSize, kBodySize) &&
           WriteAll(fd, frame.data(), frame.size())) {
    }
    ::close(fd);
  });
  int client = ::socket(AF_INET, SOCK_STREAM, 0);
  SetNoDelay(client);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    state.SkipWithError("connect failed");
  Frame request = MakeFrame();
  Frame reply{};
  for (auto _ : state) {
    if (!WriteAll(client, request.data(), request.size()) || !ReadAll(client, reply.data(), reply.size())) {
      state.SkipWithError("echo failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  ::close(client);
  server.join();
  ::close(listener);
}

/// A client and a service of this framework, both framing with the fixed-header adapter; the
/// service echoes every frame, and the caller waits for each echo before sending the next.
void TcpEchoCorvane(benchmark::State& state) {
  using namespace Corvane;
  auto fixedHeader = [] { return std::make_shared<FixedHeaderPackageAdapter>(); };
  auto serviceConfig = std::make_shared<CorvaneConfig>();
  SetListenIPHosts(*serviceConfig, {IPHost("127.0.0.1:0")});
  SetDataHandlingAdapter(*serviceConfig, fixedHeader);
  UseNoDelay(*serviceConfig);
  auto service = std::make_shared<TcpService>();
  service->Received().Add([](SocketClient& client, ByteBlock* block, IRequestInfo*) {
    client.Send(std::span<const uint8_t>(block->Buffer(), static_cast<size_t>(block->Length())));
  });
  service->Setup(serviceConfig).Start();

  std::mutex mutex;
  std::condition_variable echoed;
  uint64_t replies = 0;
  auto clientConfig = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*clientConfig, IPHost(service->Monitors().front().EndPoint().ToString()));
  SetDataHandlingAdapter(*clientConfig, fixedHeader);
  UseNoDelay(*clientConfig);
  auto client = std::make_shared<TcpClient>();
  client->Received().Add([&](TcpClient&, ByteBlock*, IRequestInfo*) {
    {
      std::lock_guard lock(mutex);
      ++replies;
    }
    echoed.notify_one();  // after unlocking, so the woken caller does not block on the lock
  });
  client->Setup(clientConfig).Connect();

  Frame frame = MakeFrame();
  std::span<const uint8_t> body(frame.data() + kHeaderSize, kBodySize);
  uint64_t sent = 0;
  for (auto _ : state) {
    client->Send(body);
    ++sent;
    std::unique_lock lock(mutex);
    if (!echoed.wait_for(lock, std::chrono::seconds(5), [&] { return replies == sent; })) {
      state.SkipWithError("echo lost");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  client->Dispose();
  service->Dispose();
}

}  // namespace

BENCHMARK(TcpEchoCorvane)->Name("tcp_echo/corvane")->UseRealTime();
BENCHMARK(TcpEchoBaseline)->Name("tcp_echo/baseline")->UseRealTime();
