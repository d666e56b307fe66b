#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <corvane/core/container/Container.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/sockets/ClientNotFindException.h>
#include <corvane/sockets/NotConnectedException.h>
#include <corvane/sockets/adapters/TerminatorPackageAdapter.h>
#include <corvane/sockets/plugins/TcpPluginBase.h>

#include <corvane/rpc/CorvaneRpcExtensions.h>
#include <corvane/rpc/actor/RpcActorExtensions.h>
#include <corvane/rpc/channels/Channel.h>
#include <corvane/rpc/routing/RouteType.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcBuilders.h>

#include "ChannelCarrying.h"
#include "TcpRpcFixture.h"
#include "WireBytes.h"

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;

TEST(TcpCorvaneRpc, CallsGoBothWaysOverOneConnection) {
  RpcServiceHost host;
  auto client = host.Connected();
  ASSERT_TRUE(client->IsHandshaked());
  EXPECT_EQ(client->ID(), "1");

  EXPECT_EQ(client->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 2, 3), 5);
  EXPECT_EQ(client->Invoke<std::string>("toolbox.echo", InvokeOption::WaitInvoke, "你好"), "你好");
  EXPECT_EQ(client->InvokeAsync<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 40, 2).Get(), 42);
  try {
    client->Invoke("toolbox.fail", InvokeOption::WaitInvoke, "不行");
    ADD_FAILURE() << "the method's failure was lost";
  } catch (const RpcException& e) {
    EXPECT_EQ(std::string(e.what()), "函数执行异常，详细信息：函数内部发生异常，信息：不行");
  }
  // A method calls back the client it is serving, over the same connection.
  EXPECT_EQ(client->Invoke<int32_t>("toolbox.askback", InvokeOption::WaitInvoke, 21), 42);
  // The service calls the client by its ID.
  EXPECT_EQ(host.Service->Invoke<int32_t>("1", "peer.twice", InvokeOption::WaitInvoke, 8), 16);
  EXPECT_THROW(host.Service->Invoke<int32_t>("9", "peer.twice", InvokeOption::WaitInvoke, 8),
               ClientNotFindException);
  EXPECT_TRUE(host.Service->Ping("1", 1s));
  EXPECT_FALSE(host.Service->Ping("9", 1s));
  EXPECT_TRUE(client->Ping(1s));
  // A message by ID needs a connected client; an empty ID names none.
  for (const std::string id : {"9", ""}) {
    EXPECT_THROW(host.Service->Send(id, 7), ClientNotFindException) << id;
    EXPECT_THROW((void)host.Service->SendAsync(id, 7), ClientNotFindException) << id;
  }
}

TEST(TcpCorvaneRpc, ConnectOnAnAdmittedClientDoesNothingAndRawSendsAreRefused) {
  RpcServiceHost host;
  auto client = host.Connected();
  EXPECT_EQ(&client->Connect(kConnectTimeout), static_cast<ITcpClient*>(client.get()));
  EXPECT_EQ(host.Service->Count(), 1u);

  const std::vector<uint8_t> bytes{1, 2, 3};
  const std::string refused = "不允许直接发送，请指定任意大于0的协议，然后发送。";
  auto expectRefused = [&](auto&& send) {
    try {
      send();
      ADD_FAILURE() << "a raw send went out";
    } catch (const CorvaneException& e) {
      EXPECT_EQ(std::string(e.what()), refused);
    }
  };
  expectRefused([&] { client->Send(std::span<const uint8_t>(bytes)); });
  expectRefused([&] { (void)client->SendAsync(std::span<const uint8_t>(bytes)); });
  const std::span<const uint8_t> segments[] = {bytes, bytes};
  expectRefused([&] { client->Send(std::span<const std::span<const uint8_t>>(segments)); });
  // Data under a protocol number still goes.
  EXPECT_NO_THROW(client->Send(int16_t{10}, bytes));
}

TEST(TcpCorvaneRpc, AWrongTokenIsRefusedAndTheConnectionClosedAfterTheVerifyTime) {
  RpcServiceHost host([](CorvaneConfig& config) { SetVerifyTimeout(config, 300ms); });
  std::promise<std::string> closed;
  host.Service->Disconnected().Add([&](auto&, DisconnectEventArgs& e) { closed.set_value(e.Message); });

  auto client = host.NewClient([](CorvaneConfig& config) { SetVerifyToken(config, "wrong"); });
  try {
    client->Connect(kConnectTimeout);
    ADD_FAILURE() << "admitted with a wrong token";
  } catch (const TokenVerifyException& e) {
    EXPECT_EQ(std::string(e.what()), "Token不受理");
  }
  EXPECT_FALSE(client->IsHandshaked());
  EXPECT_TRUE(client->Online());
  // The service hears nothing from a client it has not admitted.
  client->Invoke("toolbox.record", InvokeOption::OnlySend, "unadmitted");
  auto reason = closed.get_future();
  ASSERT_EQ(reason.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(reason.get(), "验证超时");
  EXPECT_TRUE(host.Tools->Seen->Entries().empty());
}

TEST(TcpCorvaneRpc, ASilentPeerIsClosedAfterTheVerifyTime) {
  RpcServiceHost host([](CorvaneConfig& config) { SetVerifyTimeout(config, 200ms); });
  RawPeer peer(host.Port());
  ASSERT_TRUE(peer.Connected());
  auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(peer.ClosedWithin(5s));  // without a word
  EXPECT_GE(std::chrono::steady_clock::now() - started, 150ms);
}

TEST(TcpCorvaneRpc, ADisconnectWakesAWaitingCallAtOnce) {
  RpcServiceHost host;
  auto client = host.Connected();
  auto call = std::async(std::launch::async, [&] {
    return client->Invoke<int32_t>("toolbox.sleep", InvokeOption::WaitInvoke, 5000);
  });
  std::this_thread::sleep_for(200ms);  // the call is on its way
  auto started = std::chrono::steady_clock::now();
  std::shared_ptr<TcpCorvaneRpcSocketClient> connection;
  ASSERT_TRUE(host.Service->TryGetSocketClient("1", connection));
  connection->Close("bye");
  EXPECT_THROW(call.get(), NotConnectedException);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_FALSE(client->IsHandshaked());
}

TEST(TcpCorvaneRpc, SlowCallsRunSideBySideAndAQuickOneIsAnsweredMeanwhile) {
  RpcServiceHost host;
  auto client = host.Connected();
  constexpr int kCalls = 100;
  auto started = std::chrono::steady_clock::now();
  std::vector<Task<int32_t>> calls;
  for (int i = 0; i < kCalls; ++i)
    calls.push_back(client->InvokeAsync<int32_t>("toolbox.sleep", InvokeOption::WaitInvoke, 1000));
  auto quickStarted = std::chrono::steady_clock::now();
  EXPECT_EQ(client->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 1, 1), 2);
  EXPECT_LT(std::chrono::steady_clock::now() - quickStarted, 500ms);
  for (auto& call : calls) EXPECT_EQ(call.Get(), 1000);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

}  // namespace
}  // namespace Corvane::Testing

namespace Corvane::Testing {
namespace {

using namespace Wire;
using namespace std::chrono_literals;

Bytes FastInt32(int32_t value) {
  return Join({Bytes{1}, I32(4), I32(value)});
}
/// One argument or result of an invoke record: present, its length, its FastBinary bytes.
Bytes Argument(const Bytes& value) {
  return Join({Bytes{1}, I32(static_cast<int32_t>(value.size())), value});
}

// Every byte below is spelled out by hand, so a mistake shared by the writer and the reader of
// this code cannot hide.
TEST(TcpCorvaneRpcWire, AHandWrittenPeerIsAdmittedAndCallsAMethod) {
  RpcServiceHost host;
  RawPeer peer(host.Port());
  ASSERT_TRUE(peer.Connected());

  // Garbage before the handshake is dropped: a body too short for a protocol number, and an
  // invoke that a peer without a handshake may not make.
  ASSERT_TRUE(peer.Write(FramedBody({0x07})));
  ASSERT_TRUE(peer.Write(FramedBody(Join({Bytes{0x38, 0xFF}, Bytes{0x00}}))));

  ASSERT_TRUE(peer.Write(FramedBody(Join({Bytes{0x00, 0x00}, Handshake("corv", "", 1, 0)}))));
  auto admitted = peer.ReadFrame();
  ASSERT_TRUE(admitted);
  EXPECT_EQ(*admitted, Join({Bytes{0x18, 0xFC}, Handshake("corv", "1", 1, 1)}));

  // A record that ends inside its method name is logged and dropped; the connection goes on.
  ASSERT_TRUE(peer.Write(FramedBody(Join({Bytes{0x38, 0xFF}, Bytes{0x00}, Str("1"), NullStr(), NullStr(),
                                          I64(2), Bytes{0, 0, 2, 0}, I32(50), Raw("toolbox")}))));

  const Bytes head = Join({Bytes{0x00}, Str("1"), NullStr(), NullStr(), I64(3)});
  const Bytes call = Join({Bytes{0, 0, 2, 0}, Str("toolbox.add"), Bytes{0x00}, Bytes{2},
                           Argument(FastInt32(2)), Argument(FastInt32(3))});
  ASSERT_TRUE(peer.Write(FramedBody(Join({Bytes{0x38, 0xFF}, head, call}))));
  auto reply = peer.ReadFrame();
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, Join({Bytes{0x50, 0xFB}, Bytes{0x00}, NullStr(), Str("1"), NullStr(), I64(3),
                          Bytes{1, 0, 2, 0}, NullStr(), Argument(FastInt32(5)), Bytes{0}}));
}

// The service reserves the new ID before it asks, and gives it back when no agreement comes.
TEST(TcpCorvaneRpcWire, ARenameThePeerLeavesUnansweredGivesTheOldIdBack) {
  RpcServiceHost host;
  RawPeer peer(host.Port());
  ASSERT_TRUE(peer.Connected());
  ASSERT_TRUE(peer.Write(FramedBody(Join({Bytes{0x00, 0x00}, Handshake("corv", "", 1, 0)}))));
  ASSERT_TRUE(peer.ReadFrame());
  std::shared_ptr<TcpCorvaneRpcSocketClient> connection;
  ASSERT_TRUE(host.Service->TryGetSocketClient("1", connection));

  EXPECT_THROW(connection->ResetID("renamed", 300ms), TimeoutException);
  auto request = peer.ReadFrame();
  ASSERT_TRUE(request);
  EXPECT_EQ(Bytes(request->begin(), request->begin() + 2), (Bytes{0xFF, 0xFF}));
  EXPECT_EQ(connection->ID(), "1");
  EXPECT_TRUE(host.Service->SocketClientExist("1"));
  EXPECT_FALSE(host.Service->SocketClientExist("renamed"));
}

}  // namespace
}  // namespace Corvane::Testing

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;

/// Answers every disconnect, so that no handler after it runs.
struct SwallowDisconnects : TcpPluginBase<ITcpClientBase> {
  void OnDisconnected(ITcpClientBase&, DisconnectEventArgs& e) override { e.Handled = true; }
};
/// Answers every connecting step, so that the connection's own set-up after it does not run.
struct SwallowConnecting : TcpPluginBase<ITcpClientBase> {
  void OnConnecting(ITcpClientBase&, OperationEventArgs& e) override { e.Handled = true; }
};
/// Answers every connected step, so that the connection's own handler after it does not run.
struct SwallowConnected : TcpPluginBase<ITcpClientBase> {
  void OnConnected(ITcpClientBase&, CorvaneEventArgs& e) override { e.Handled = true; }
};

TEST(TcpCorvaneRpcIds, AClientGetsTheIdItAsksForUnlessItIsTaken) {
  RpcServiceHost host([](CorvaneConfig& config) { SetVerifyTimeout(config, 500ms); });
  auto seven = host.Connected([](CorvaneConfig& config) { SetDefaultId(config, "7"); });
  EXPECT_EQ(seven->ID(), "7");
  EXPECT_TRUE(host.Service->SocketClientExist("7"));
  EXPECT_EQ(host.Service->Invoke<int32_t>("7", "peer.twice", InvokeOption::WaitInvoke, 2), 4);

  auto rival = host.NewClient([](CorvaneConfig& config) { SetDefaultId(config, "7"); });
  try {
    rival->Connect(400ms);
    ADD_FAILURE() << "two connections hold one ID";
  } catch (const TimeoutException& e) {
    EXPECT_EQ(std::string(e.what()), "连接超时");
  }
  EXPECT_FALSE(rival->IsHandshaked());
  EXPECT_EQ(host.Service->Invoke<int32_t>("7", "peer.twice", InvokeOption::WaitInvoke, 3), 6);
}

TEST(TcpCorvaneRpcIds, TheServiceRenamesAClientWithItsConsent) {
  RpcServiceHost host;
  auto client = host.Connected();
  auto other = host.Connected();
  host.Service->ResetID("1", "renamed");
  EXPECT_EQ(client->ID(), "renamed");
  EXPECT_TRUE(host.Service->SocketClientExist("renamed"));
  EXPECT_FALSE(host.Service->SocketClientExist("1"));
  EXPECT_EQ(host.Service->Invoke<int32_t>("renamed", "peer.twice", InvokeOption::WaitInvoke, 5), 10);
  // A taken ID is refused before the client hears of it.
  try {
    host.Service->ResetID("renamed", "2");
    ADD_FAILURE() << "renamed onto a taken ID";
  } catch (const CorvaneException& e) {
    EXPECT_EQ(std::string(e.what()), "ID重复");
  }
  EXPECT_EQ(client->ID(), "renamed");
  EXPECT_EQ(other->ID(), "2");
}

TEST(TcpCorvaneRpcLifecycle, AClientIsFramedAndItsActorClosedWhateverThePluginsDo) {
  RpcServiceHost host;
  auto client = host.Connected([](CorvaneConfig& config) {
    config.UsePlugin();
    config.PluginsManager()->Add(std::make_shared<SwallowDisconnects>());
    config.PluginsManager()->Add(std::make_shared<SwallowConnecting>());
    // Another adapter in the configuration: the connection is framed for CorvaneRpc all the same.
    SetDataHandlingAdapter(config, [] { return std::make_shared<TerminatorPackageAdapter>("\r\n"); });
  });
  EXPECT_EQ(client->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 20, 22), 42);
  auto call = std::async(std::launch::async, [&] {
    return client->Invoke<int32_t>("toolbox.sleep", InvokeOption::WaitInvoke, 5000);
  });
  std::this_thread::sleep_for(200ms);
  host.Service->Clear();
  EXPECT_THROW(call.get(), NotConnectedException);
  EXPECT_FALSE(client->IsHandshaked());

  // The next Connect makes a new connection and handshake, with the same client object.
  host.Service->Start();
  client->Connect(kConnectTimeout);
  EXPECT_TRUE(client->IsHandshaked());
  EXPECT_EQ(client->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 1, 2), 3);
}

/// A service configuration with a short verify time and a TPlugin.
template <class TPlugin>
void ShortVerifyWith(CorvaneConfig& config) {
  SetVerifyTimeout(config, 300ms);
  config.UsePlugin();
  config.PluginsManager()->Add(std::make_shared<TPlugin>());
}

TEST(TcpCorvaneRpcLifecycle, AConnectionKeptFromItsSetUpIsClosedByTheVerifyTimer) {
  RpcServiceHost host(&ShortVerifyWith<SwallowConnecting>);
  auto client = host.NewClient();
  EXPECT_THROW(client->Connect(250ms), TimeoutException);
  EXPECT_FALSE(client->IsHandshaked());
}

TEST(TcpCorvaneRpcLifecycle, AnAcceptedConnectionGetsItsIdAndVerifyTimerWhateverThePluginsAnswer) {
  RpcServiceHost host(&ShortVerifyWith<SwallowConnected>);
  auto client = host.Connected();
  EXPECT_EQ(client->ID(), "1");
  EXPECT_EQ(host.Service->Invoke<int32_t>("1", "peer.twice", InvokeOption::WaitInvoke, 4), 8);
  RawPeer silent(host.Port());
  ASSERT_TRUE(silent.Connected());
  EXPECT_TRUE(silent.ClosedWithin(5s));
}

TEST(TcpCorvaneRpcLifecycle, ASharedRegistryTakesOneClientOfAClassAndDisposeSaysSo) {
  RpcServiceHost host;
  auto store = RpcStore::Create(Container::Create());
  auto share = [&](CorvaneConfig& config) {
    config.SetValue(RpcConfigExtensions::RpcStoreProperty(), store);
  };
  auto first = host.NewClient(share);
  try {
    host.NewClient(share);
    ADD_FAILURE() << "two clients of one class in one registry";
  } catch (const CorvaneException& e) {
    EXPECT_EQ(std::string(e.what()), "相同键值得解析器已经存在。");
  }

  first->Connect(kConnectTimeout);
  std::promise<std::string> closed;
  first->Disconnected().Add([&](ITcpClientBase&, DisconnectEventArgs& e) { closed.set_value(e.Message); });
  first->Dispose();
  auto reason = closed.get_future();
  ASSERT_EQ(reason.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(reason.get(), "Dispose主动断开");
  // Disposed, the client has left the registry, and another may join under its name.
  EXPECT_NO_THROW(host.NewClient(share));
}

}  // namespace
}  // namespace Corvane::Testing

namespace Corvane::Testing {
namespace {

TEST(TcpCorvaneRpcSends, TheTryFormsTellAFailedSendByFalse) {
  RpcServiceHost host;
  auto connected = host.Connected();
  auto offline = host.NewClient();
  // Never set up for the protocol, it has no actor and refuses at the call.
  auto withoutActor = std::make_shared<TcpCorvaneRpcSocketClient>();
  struct Case {
    const char* Name;
    IRpcActorSender& Sender;
    bool Sent;
  };
  const std::vector<uint8_t> payload{1, 2, 3};
  for (const Case& c : {Case{"connected", *connected, true}, Case{"offline", *offline, false},
                        Case{"without an actor", *withoutActor, false}}) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TrySend(c.Sender, 10, payload), c.Sent);
    EXPECT_EQ(TrySendAsync(c.Sender, 10, payload).Get(), c.Sent);
  }
}

TEST(TcpCorvaneRpcBuilders, BuildConnectedEndsAndPassOnTheFailureToConnect) {
  auto serviceConfig = std::make_shared<CorvaneConfig>();
  SetListenIPHosts(*serviceConfig, {IPHost("127.0.0.1", 0)});
  ConfigureRpcStore(*serviceConfig, [](RpcStore& store) { RegisterServer<Toolbox>(store); });
  auto service = BuildWithTcpCorvaneRpcService(serviceConfig);
  const int port = service->Monitors().at(0).EndPoint().Port;

  // Both ends keep the built-in token, so they admit each other.
  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, "127.0.0.1:" + std::to_string(port));
  auto client = BuildWithTcpCorvaneRpcClient(config);
  EXPECT_TRUE(client->IsHandshaked());
  EXPECT_EQ(client->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 1, 2), 3);
  client->Dispose();
  service->Dispose();

  // Nothing listens there any more: the blocking connect's own error reaches the caller.
  auto unreachable = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*unreachable, "127.0.0.1:" + std::to_string(port));
  EXPECT_THROW(BuildWithTcpCorvaneRpcClient(unreachable), std::runtime_error);
}

}  // namespace
}  // namespace Corvane::Testing

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;

/// Relays between its clients every record, or only pings.
class RelayingService : public TcpCorvaneRpcService {
 public:
  std::atomic<bool> OnlyPings{false};

 protected:
  void OnRouting(TcpCorvaneRpcSocketClient&, PackageRouterEventArgs& e) override {
    e.IsPermitOperation = !OnlyPings || e.RouterType() == RouteType::Ping();
  }
};

TEST(TcpCorvaneRpcRouting, ClientsCallEachOtherThroughTheService) {
  RpcServiceHost<RelayingService> host;
  auto alice = host.Connected([](CorvaneConfig& config) { SetDefaultId(config, "alice"); });
  auto bob = host.Connected([](CorvaneConfig& config) { SetDefaultId(config, "bob"); });

  EXPECT_TRUE(alice->Ping("bob", 2s));
  EXPECT_EQ(alice->Invoke<int32_t>("bob", "peer.twice", InvokeOption::WaitInvoke, 21), 42);
  auto toAlice = CreateIDRpcClient(bob, "alice");
  EXPECT_EQ(toAlice->Invoke<int32_t>("peer.twice", InvokeOption::WaitInvoke, 4), 8);
  EXPECT_EQ(toAlice->InvokeAsync<int32_t>("peer.twice", InvokeOption::WaitInvoke, 5).Get(), 10);
  EXPECT_THROW(alice->Invoke<int32_t>("carol", "peer.twice", InvokeOption::WaitInvoke, 1),
               ClientNotFindException);
  EXPECT_FALSE(alice->Ping("carol", 1s));

  // Only pings may pass now.
  host.Service->OnlyPings = true;
  EXPECT_TRUE(alice->Ping("bob", 2s));
  EXPECT_THROW(alice->Invoke<int32_t>("bob", "peer.twice", InvokeOption::WaitInvoke, 1), RpcException);
}

TEST(TcpCorvaneRpcRouting, APlainServiceRelaysNothing) {
  RpcServiceHost host;
  auto alice = host.Connected();
  auto bob = host.Connected();
  EXPECT_FALSE(alice->Ping(*bob->ID(), 2s));
  EXPECT_THROW(alice->Invoke<int32_t>(*bob->ID(), "peer.twice", InvokeOption::WaitInvoke, 1), RpcException);
}

}  // namespace
}  // namespace Corvane::Testing

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;

TEST(TcpCorvaneRpcChannels, ChannelsRunDirectlyAndRelayedWithFlowControl) {
  RpcServiceHost<RelayingService> host;
  auto alice = host.Connected([](CorvaneConfig& config) { SetDefaultId(config, "alice"); });
  auto bob = host.Connected([](CorvaneConfig& config) { SetDefaultId(config, "bob"); });
  std::shared_ptr<TcpCorvaneRpcSocketClient> aliceOnService;
  ASSERT_TRUE(host.Service->TryGetSocketClient("alice", aliceOnService));

  {
    SCOPED_TRACE("client to its service connection");
    ExpectCarried(alice->CreateChannel(), *aliceOnService);
  }
  {
    SCOPED_TRACE("service to a client by its ID");
    ExpectCarried(host.Service->CreateChannel("alice"), *alice);
  }
  {
    SCOPED_TRACE("client to client through the service");
    ExpectCarried(alice->CreateChannel("bob"), *bob);
  }
  EXPECT_THROW(alice->CreateChannel("carol"), ClientNotFindException);
}

}  // namespace
}  // namespace Corvane::Testing
