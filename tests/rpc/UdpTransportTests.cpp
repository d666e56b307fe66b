#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <corvane/core/Exceptions.h>
#include <corvane/core/container/ContainerExtension.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/config/RpcConfigExtensions.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/rpc/messages/PayloadReader.h>
#include <corvane/rpc/messages/WaitSetID.h>
#include <corvane/rpc/registry/RpcStoreExtensions.h>
#include <corvane/rpc/transfer/FileOperator.h>
#include <corvane/rpc/transfer/FlowOperator.h>
#include <corvane/rpc/udp/UdpCorvaneRpcBuilders.h>
#include <corvane/sockets/NotConnectedException.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>

#include "ActorServers.h"
#include "WireBytes.h"
#include "support/FreePorts.h"

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;
using namespace Wire;

/// Tells who called, and keeps every caller it saw.
struct Probe : RpcServer {
  std::string From(std::shared_ptr<ICallContext> context) {
    auto caller = std::dynamic_pointer_cast<UdpCaller>(context->Caller());
    std::lock_guard lock(Mutex);
    Callers.push_back(caller);
    return caller ? caller->CallerEndPoint().ToString() : "?";
  }

  static void Describe(TypeBuilder<Probe>& type) {
    type.Name("Probe");
    type.Method("From", &Probe::From, {"context"}).With(WithContext());
  }

  std::mutex Mutex;
  std::vector<std::shared_ptr<UdpCaller>> Callers;
};

/// A started session bound to a loopback port, whose default endpoint is `remotePort`.
struct UdpEnd {
  UdpEnd(int32_t port, std::optional<int32_t> remotePort, std::chrono::milliseconds sweepPeriod,
         const std::function<void(RpcStore&)>& serve)
      : Session(std::make_shared<UdpCorvaneRpc>(sweepPeriod)),
        EndPoint(IPEndPoint::Create("127.0.0.1", port)) {
    auto config = std::make_shared<CorvaneConfig>();
    RegisterSingleton<ILog>(*config->Container(), Log);
    SetBindIPHost(*config, IPHost("127.0.0.1", port));
    if (remotePort) SetRemoteIPHost(*config, "127.0.0.1:" + std::to_string(*remotePort));
    ConfigureRpcStore(*config, serve);
    Session->Setup(config);
    Session->Start();
  }
  ~UdpEnd() { Session->Dispose(); }

  std::shared_ptr<RecordingLog> Log = std::make_shared<RecordingLog>();
  std::shared_ptr<UdpCorvaneRpc> Session;
  IPEndPoint EndPoint;
};

/// Two sessions that name each other: B offers a Toolbox and a Probe, A a Peer.
struct UdpPair {
  explicit UdpPair(std::chrono::milliseconds sweepPeriod = UdpCorvaneRpc::kDefaultSweepPeriod)
      : Ports{FreeUdpPort(), FreeUdpPort()},
        A(Ports[0], Ports[1], sweepPeriod, [](RpcStore& store) { RegisterServer<Peer>(store); }),
        B(Ports[1], Ports[0], sweepPeriod, [this](RpcStore& store) {
          RegisterServer<Toolbox>(store, Tools);
          RegisterServer<Probe>(store, Probes);
        }) {}

  int32_t Ports[2];
  std::shared_ptr<Toolbox> Tools = std::make_shared<Toolbox>();
  std::shared_ptr<Probe> Probes = std::make_shared<Probe>();
  UdpEnd A;
  UdpEnd B;
};

/// A plain UDP socket on a loopback port, for datagrams written by hand.
class RawDatagrams {
 public:
  RawDatagrams() : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
  }
  ~RawDatagrams() { ::close(m_fd); }
  RawDatagrams(const RawDatagrams&) = delete;
  RawDatagrams& operator=(const RawDatagrams&) = delete;

  IPEndPoint EndPoint() const { return IPEndPoint::Create("127.0.0.1", m_port); }
  void SendTo(int32_t port, const Bytes& datagram) const {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&address),
             sizeof address);
  }
  std::optional<Bytes> Receive(std::chrono::milliseconds timeout) const {
    pollfd entry{m_fd, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(timeout.count())) != 1) return std::nullopt;
    Bytes datagram(65536);
    ssize_t n = ::recv(m_fd, datagram.data(), datagram.size(), 0);
    if (n < 0) return std::nullopt;
    datagram.resize(static_cast<size_t>(n));
    return datagram;
  }

 private:
  int m_fd;
  int32_t m_port = 0;
};

template <class F>
std::chrono::steady_clock::duration Timed(F&& work) {
  const auto started = std::chrono::steady_clock::now();
  work();
  return std::chrono::steady_clock::now() - started;
}

TEST(UdpCorvaneRpc, TwoSessionsCallEachOtherWithoutAHandshake) {
  UdpPair pair;
  EXPECT_TRUE(pair.A.Session->IsHandshaked());
  EXPECT_EQ(pair.A.Session->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 2, 3), 5);
  EXPECT_EQ(pair.A.Session->InvokeAsync<std::string>("toolbox.echo", InvokeOption::WaitInvoke, "你好").Get(),
            "你好");
  EXPECT_EQ(pair.B.Session->Invoke<int32_t>("peer.twice", InvokeOption::WaitInvoke, 8), 16);
  try {
    pair.A.Session->Invoke("toolbox.fail", InvokeOption::WaitInvoke, "不行");
    ADD_FAILURE() << "the method's failure was lost";
  } catch (const RpcException& e) {
    EXPECT_EQ(std::string(e.what()), "函数执行异常，详细信息：函数内部发生异常，信息：不行");
  }
  // The method learns the endpoint that called it.
  EXPECT_EQ(pair.A.Session->Invoke<std::string>("probe.from", InvokeOption::WaitInvoke),
            pair.A.EndPoint.ToString());
  EXPECT_TRUE(pair.A.Session->Ping(1s));
  pair.A.Session->Invoke("toolbox.record", InvokeOption::OnlySend, "one way");
  EXPECT_TRUE(pair.Tools->Seen->WaitFor("one way"));
}

TEST(UdpCorvaneRpc, WhatUdpDoesNotOfferFailsAtOnce) {
  UdpPair pair;
  UdpCorvaneRpc& udp = *pair.A.Session;
  const std::function<void()> notOffered[] = {
      [&] { udp.ResetID("new"); },
      [&] { (void)udp.RootPath(); },
      [&] { udp.SetRootPath("/tmp"); },
      [&] { (void)udp.Ping("client", 1s); },
      [&] { (void)udp.Invoke<int32_t>("client", "toolbox.add", InvokeOption::WaitInvoke, 1, 2); },
      [&] { (void)udp.ChannelExisted(1); },
      [&] { (void)udp.CreateChannel(); },
      [&] { (void)udp.CreateChannel(7); },
      [&] { (void)udp.CreateChannel("client"); },
      [&] {
        std::shared_ptr<Channel> channel;
        (void)udp.TrySubscribeChannel(7, channel);
      },
      [&] { (void)udp.PullSmallFile("a.txt"); },
      [&] { (void)udp.PullSmallFileAsync("client", "a.txt"); },
      [&] { (void)udp.PushSmallFile("a.txt", "local.txt"); },
      [&] { (void)udp.PushSmallFileAsync("client", "a.txt", "local.txt"); },
      [&] { (void)udp.SendStream(nullptr, std::make_shared<StreamOperator>()); },
      [&] { (void)udp.PushFile(std::make_shared<FileOperator>()); },
  };
  for (const auto& call : notOffered) EXPECT_THROW(call(), NotImplementedException);

  // Without a default endpoint there is nobody to call.
  UdpEnd alone(FreeUdpPort(), std::nullopt, UdpCorvaneRpc::kDefaultSweepPeriod, [](RpcStore&) {});
  EXPECT_TRUE(alone.Session->IsHandshaked());
  try {
    alone.Session->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 1, 2);
    ADD_FAILURE() << "called without an endpoint";
  } catch (const ArgumentNullException& e) {
    EXPECT_EQ(e.ParamName(), "RemoteIPHost");
  }
  EXPECT_FALSE(alone.Session->Ping(100ms));
}

TEST(UdpCorvaneRpc, TheSweepForgetsIdleEndpointsButNeverOneWithACallInProgress) {
  UdpPair pair(100ms);
  // Seven sweeps pass on both ends while the call runs and its caller waits.
  EXPECT_EQ(pair.A.Session->Invoke<int32_t>("toolbox.sleep", InvokeOption::WaitInvoke, 700), 700);

  // Calls in quick succession reach one engine; after enough silent sweeps a new one answers.
  pair.A.Session->Invoke<std::string>("probe.from", InvokeOption::WaitInvoke);
  pair.A.Session->Invoke<std::string>("probe.from", InvokeOption::WaitInvoke);
  std::this_thread::sleep_for(1s);
  pair.A.Session->Invoke<std::string>("probe.from", InvokeOption::WaitInvoke);
  std::lock_guard lock(pair.Probes->Mutex);
  const auto& callers = pair.Probes->Callers;
  ASSERT_EQ(callers.size(), 3u);
  EXPECT_EQ(callers[0], callers[1]);
  EXPECT_NE(callers[1], callers[2]);
}

// Over UDP anyone may send anything: of the engine's own numbers only ping and invoke are
// served, and the rest are dropped without holding the receive path or touching the engine.
TEST(UdpCorvaneRpcWire, OnlyPingAndInvokeAreServedAndNothingElseHoldsTheReceivePath) {
  UdpPair pair;
  RawDatagrams peer;
  WaitSetID rename;
  rename.OldID = std::nullopt;
  rename.NewID = "taken over";
  const Bytes refused[] = {
      Join({Bytes{0x18, 0xFC}, Handshake("corv", "mine", 1, 1)}),  // -1000: a handshake reply
      Join({Bytes{0x00, 0x00}, Handshake("corv", "mine", 1, 0)}),  // 0: a handshake request
      Join({Bytes{0xFF, 0xFF}, RecordBytes(rename)}),              // -1: a rename
      Join({Bytes{0x9C, 0xFF}, Bytes{0, 0, 0, 0}}),                // -100: a channel
      Join({Bytes{0x0C, 0xFE}, Bytes{0, 0, 0, 0}}),                // -500: a file pull
  };
  for (const Bytes& datagram : refused) peer.SendTo(pair.Ports[1], datagram);

  const Bytes ping = Join({Bytes{0xFE, 0xFF}, Bytes{0}, NullStr(), NullStr(), NullStr(), I64(77), Bytes{0}});
  std::optional<Bytes> answer;
  EXPECT_LT(Timed([&] {
              peer.SendTo(pair.Ports[1], ping);
              answer = peer.Receive(3s);
            }),
            1s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, Join({Bytes{0x16, 0xFC}, Bytes{0}, NullStr(), NullStr(), NullStr(), I64(77), Bytes{1}}));
  EXPECT_FALSE(peer.Receive(200ms));  // nothing answered the others

  auto actor = pair.B.Session->GetUdpRpcActor(peer.EndPoint());
  ASSERT_TRUE(actor);
  EXPECT_EQ(actor->ID(), std::nullopt);
  EXPECT_TRUE(pair.B.Log->Lines().empty());
}

TEST(UdpCorvaneRpc, DisposeWakesAWaitingCallAtOnceAndFreesThePort) {
  UdpPair pair;
  auto call = std::async(std::launch::async, [&] {
    return pair.A.Session->Invoke<int32_t>("toolbox.sleep", InvokeOption(5000ms), 1500);
  });
  std::this_thread::sleep_for(200ms);  // the call waits
  EXPECT_LT(Timed([&] { pair.A.Session->Dispose(); }), 500ms);
  ASSERT_EQ(call.wait_for(1s), std::future_status::ready);
  EXPECT_THROW(call.get(), NotConnectedException);
  EXPECT_EQ(pair.A.Session->RpcActor(), nullptr);
  EXPECT_THROW(pair.A.Session->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 1, 2),
               NotConnectedException);

  // The port is free again for a new session.
  UdpEnd again(pair.Ports[0], pair.Ports[1], UdpCorvaneRpc::kDefaultSweepPeriod, [](RpcStore&) {});
  EXPECT_EQ(again.Session->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 1, 2), 3);
}

TEST(UdpCorvaneRpc, TheBuilderSetsUpAndStarts) {
  const int32_t port = FreeUdpPort();
  auto config = std::make_shared<CorvaneConfig>();
  SetBindIPHost(*config, IPHost("127.0.0.1", port));
  SetRemoteIPHost(*config, "127.0.0.1:" + std::to_string(port));
  ConfigureRpcStore(*config, [](RpcStore& store) { RegisterServer<Peer>(store); });
  auto udp = BuildWithUdpCorvaneRpc(config);
  EXPECT_EQ(udp->ServerState(), ServerState::Running);
  // A session may call itself.
  EXPECT_EQ(udp->Invoke<int32_t>("peer.twice", InvokeOption::WaitInvoke, 21), 42);
  udp->Dispose();
  EXPECT_THROW(BuildWithUdpCorvaneRpc(nullptr), ArgumentNullException);
}

}  // namespace
}  // namespace Corvane::Testing
