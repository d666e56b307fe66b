#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/core/container/ContainerExtension.h>
#include <corvane/rpc/plugins/CorvaneRpcActionPlugin.h>
#include <corvane/rpc/plugins/CorvaneRpcPluginBase.h>
#include <corvane/rpc/routing/PackageRouterEventArgs.h>
#include <corvane/rpc/routing/RouteType.h>

#include "../core/CountingLogger.h"
#include "../core/ExceptionSupport.h"
#include "../sockets/FakeConnection.h"

namespace Corvane::Testing {
namespace {

// A TCP client that speaks CorvaneRpc, without a socket or an actor.
class FakeRpcClient : public SocketTestSupport::FakeTcpClient, public ICorvaneRpc {
 public:
  std::shared_ptr<Corvane::RpcActor> RpcActor() const override { return nullptr; }
};
class OtherRpcClient : public FakeRpcClient {};
// An endpoint that is no TCP client, as a UDP transport is.
class DatagramEndpoint : public ICorvaneRpc {
 public:
  std::shared_ptr<Corvane::RpcActor> RpcActor() const override { return nullptr; }
};

// Records each typed handler with the sender it got and the thread it ran on.
template <class TClient>
class RecordingPlugin : public CorvaneRpcPluginBase<TClient> {
 public:
  explicit RecordingPlugin(int32_t order = 0) { this->SetOrder(order); }

  void OnHandshaking(TClient& client, VerifyOptionEventArgs& e) override {
    Record("OnHandshaking", client);
    e.IsPermitOperation = true;  // admits whatever the token
  }
  Task<void> OnHandshakingAsync(TClient& client, VerifyOptionEventArgs& /*e*/) override {
    Record("OnHandshakingAsync", client);
    return CompletedTask();
  }
  void OnHandshaked(TClient& client, VerifyOptionEventArgs& e) override {
    Record("OnHandshaked " + e.Message, client);
  }
  Task<void> OnHandshakedAsync(TClient& client, VerifyOptionEventArgs& /*e*/) override {
    Record("OnHandshakedAsync", client);
    return CompletedTask();
  }
  void OnReceivedProtocolData(TClient& client, ProtocolDataEventArgs& e) override {
    Record("OnReceivedProtocolData " + std::to_string(e.Protocol()), client);
  }
  Task<void> OnReceivedProtocolDataAsync(TClient& client, ProtocolDataEventArgs& e) override {
    // The block is recycled once the raise returns, so the twin copies the payload now.
    ByteBlock& block = e.ByteBlock();
    Record("OnReceivedProtocolDataAsync " + std::string(block.Buffer() + 2, block.Buffer() + block.Len()),
           client);
    return CompletedTask();
  }
  void OnRouting(TClient& client, PackageRouterEventArgs& e) override {
    Record("OnRouting " + e.RouterType().Value(), client);
  }
  Task<void> OnRoutingAsync(TClient& client, PackageRouterEventArgs& /*e*/) override {
    Record("OnRoutingAsync", client);
    return CompletedTask();
  }
  void OnConnected(TClient& client, CorvaneEventArgs& /*e*/) override { Record("OnConnected", client); }

  std::vector<std::string> Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }
  std::vector<const void*> Senders() const {
    std::lock_guard lock(m_mutex);
    return m_senders;
  }
  std::vector<std::thread::id> Threads() const {
    std::lock_guard lock(m_mutex);
    return m_threads;
  }

 private:
  void Record(std::string call, TClient& client) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
    m_senders.push_back(&client);
    m_threads.push_back(std::this_thread::get_id());
  }

  mutable std::mutex m_mutex;
  std::vector<std::string> m_calls;
  std::vector<const void*> m_senders;
  std::vector<std::thread::id> m_threads;
};

// Overrides nothing.
class IdlePlugin : public CorvaneRpcPluginBase<> {};

struct PluginHost {
  PluginHost() {
    RegisterSingleton<ILog>(*Config->Container(), Logger);
    Client->Setup(Config);
  }

  IPluginsManager& Manager() { return *Config->PluginsManager(); }

  // Raises each RPC event once from `sender`, as a transport does; returns what each raise said.
  std::vector<bool> RaiseAll(ICorvaneRpc& sender) {
    std::vector<bool> handled;
    VerifyOptionEventArgs handshaking(std::nullopt, std::nullopt, "wanted");
    handled.push_back(Manager().Raise(&ICorvaneRpcPlugin::OnHandshaking,
                                      &ICorvaneRpcPlugin::OnHandshakingAsync, sender, handshaking));
    Permitted = handshaking.IsPermitOperation;
    VerifyOptionEventArgs handshaked(std::string("token"), std::nullopt);
    handshaked.Message = "成功建立";
    handled.push_back(Manager().Raise(&ICorvaneRpcPlugin::OnHandshaked, &ICorvaneRpcPlugin::OnHandshakedAsync,
                                      sender, handshaked));
    std::vector<uint8_t> body = {7, 0, 'h', 'i'};
    ByteBlock block(body);
    ProtocolDataEventArgs received(7, block);
    handled.push_back(Manager().Raise(&ICorvaneRpcPlugin::OnReceivedProtocolData,
                                      &ICorvaneRpcPlugin::OnReceivedProtocolDataAsync, sender, received));
    body.assign(body.size(), 0);  // the receive path reuses its block
    WaitRouterPackage package;
    PackageRouterEventArgs routing(RouteType::Ping(), package);
    handled.push_back(
        Manager().Raise(&ICorvaneRpcPlugin::OnRouting, &ICorvaneRpcPlugin::OnRoutingAsync, sender, routing));
    return handled;
  }

  std::shared_ptr<CorvaneConfig> Config = std::make_shared<CorvaneConfig>();
  std::shared_ptr<CountingLogger> Logger = std::make_shared<CountingLogger>();
  std::shared_ptr<FakeRpcClient> Client = std::make_shared<FakeRpcClient>();
  bool Permitted = false;
};

const std::vector<std::string> kEveryRpcCall = {
    "OnHandshaking",     "OnHandshakingAsync",       "OnHandshaked 成功建立",
    "OnHandshakedAsync", "OnReceivedProtocolData 7", "OnReceivedProtocolDataAsync hi",
    "OnRouting ping",    "OnRoutingAsync",
};

TEST(CorvaneRpcPluginBase, TurnsEachEventIntoItsTypedHandlerAndThenItsTwinOnTheRaisingThread) {
  PluginHost host;
  auto plugin = std::make_shared<RecordingPlugin<FakeRpcClient>>();
  host.Manager().Add(plugin);

  EXPECT_EQ(host.RaiseAll(*host.Client), std::vector<bool>(4, false));
  EXPECT_TRUE(host.Permitted);  // a plugin may admit a client whatever its token
  EXPECT_EQ(plugin->Calls(), kEveryRpcCall);
  for (const void* sender : plugin->Senders()) EXPECT_EQ(sender, host.Client.get());
  for (auto thread : plugin->Threads()) EXPECT_EQ(thread, std::this_thread::get_id());

  // Being a TCP plugin base too, it sees the TCP events of its transport.
  CorvaneEventArgs connected;
  host.Manager().Raise(&IConnectedPlugin::OnConnected, &IConnectedPlugin::OnConnectedAsync,
                       static_cast<ITcpClientBase&>(*host.Client), connected);
  EXPECT_EQ(plugin->Calls().back(), "OnConnected");
  EXPECT_EQ(host.Logger->Errors.load(), 0);
}

TEST(CorvaneRpcPluginBase, ForAnyEndpointLeavesEveryEventAsItWas) {
  PluginHost host;
  auto idle = std::make_shared<IdlePlugin>();
  auto recording = std::make_shared<RecordingPlugin<ICorvaneRpc>>(-1);
  host.Manager().Add(idle);
  host.Manager().Add(recording);

  DatagramEndpoint endpoint;  // not a TCP client, still an endpoint
  EXPECT_EQ(host.RaiseAll(endpoint), std::vector<bool>(4, false));
  EXPECT_EQ(recording->Calls(), kEveryRpcCall);
  EXPECT_EQ(recording->Senders().front(), static_cast<ICorvaneRpc*>(&endpoint));
  EXPECT_EQ(host.Logger->Errors.load(), 0);
}

TEST(CorvaneRpcPluginBase, OfAnotherClientTypeFailsItsCastsAndTheNextPluginStillRuns) {
  PluginHost host;
  auto typed = std::make_shared<RecordingPlugin<OtherRpcClient>>(10);
  auto any = std::make_shared<RecordingPlugin<ICorvaneRpc>>(0);
  host.Manager().Add(typed);
  host.Manager().Add(any);

  host.RaiseAll(*host.Client);
  EXPECT_TRUE(typed->Calls().empty());
  EXPECT_EQ(host.Logger->Errors.load(), 8);  // each handler and each twin of the typed plugin
  EXPECT_EQ(any->Calls(), kEveryRpcCall);

  OtherRpcClient other;
  other.Setup(host.Config);
  VerifyOptionEventArgs handshaked(std::nullopt, std::nullopt);
  host.Manager().Raise(&ICorvaneRpcPlugin::OnHandshaked, &ICorvaneRpcPlugin::OnHandshakedAsync,
                       static_cast<ICorvaneRpc&>(other), handshaked);
  EXPECT_EQ(typed->Calls(), (std::vector<std::string>{"OnHandshaked ", "OnHandshakedAsync"}));
}

TEST(CorvaneRpcActionPlugin, CallsTheCallbacksItHasAndPassesTheOtherEventsOn) {
  PluginHost host;
  auto action = std::make_shared<CorvaneRpcActionPlugin<FakeRpcClient>>();
  action->SetOrder(10);
  auto after = std::make_shared<RecordingPlugin<ICorvaneRpc>>(0);
  host.Manager().Add(action);
  host.Manager().Add(after);

  std::vector<std::string> seen;
  EXPECT_EQ(&action->SetHandshaked([&](FakeRpcClient& client, MsgEventArgs& e) {
    EXPECT_EQ(&client, host.Client.get());
    seen.push_back("handshaked " + e.Message + " " + *dynamic_cast<VerifyOptionEventArgs&>(e).Token());
  }),
            action.get());
  action->SetReceivedProtocolData([&](FakeRpcClient&, ProtocolDataEventArgs& e) {
    seen.push_back("first " + std::to_string(e.Protocol()));
  });
  action->SetReceivedProtocolData([&](FakeRpcClient&, ProtocolDataEventArgs& e) {
    seen.push_back("data " + std::to_string(e.Protocol()));
    e.Handled = true;
  });

  EXPECT_EQ(host.RaiseAll(*host.Client), (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(seen, (std::vector<std::string>{"handshaked 成功建立 token", "data 7"}));
  // The later plugin misses only the event a callback handled.
  EXPECT_EQ(after->Calls(),
            (std::vector<std::string>{"OnHandshaking", "OnHandshakingAsync", "OnHandshaked 成功建立",
                                      "OnHandshakedAsync", "OnRouting ping", "OnRoutingAsync"}));
  EXPECT_EQ(host.Logger->Errors.load(), 0);

  // Only a set callback needs the sender's type.
  DatagramEndpoint endpoint;
  VerifyOptionEventArgs handshaking(std::nullopt, std::nullopt);
  host.Manager().Raise(&ICorvaneRpcPlugin::OnHandshaking, &ICorvaneRpcPlugin::OnHandshakingAsync, endpoint,
                       handshaking);
  EXPECT_EQ(host.Logger->Errors.load(), 0);
  VerifyOptionEventArgs handshaked(std::nullopt, std::nullopt);
  host.Manager().Raise(&ICorvaneRpcPlugin::OnHandshaked, &ICorvaneRpcPlugin::OnHandshakedAsync, endpoint,
                       handshaked);
  EXPECT_EQ(host.Logger->Errors.load(), 1);
}

TEST(RpcEventArgs, StartRefusedAndUnhandledAndKeepWhatTheyWereMadeFrom) {
  Metadata metadata;
  metadata.Add("k", "v");
  VerifyOptionEventArgs verify(std::nullopt, metadata, "wanted");
  EXPECT_FALSE(verify.IsPermitOperation);
  EXPECT_FALSE(verify.Handled);
  EXPECT_EQ(verify.Token(), std::nullopt);
  EXPECT_EQ(verify.Metadata()->Get("K"), std::optional<std::string>("v"));
  EXPECT_EQ(verify.RequestedId(), std::optional<std::string>("wanted"));

  WaitRouterPackage package;
  package.SetTargetId("b");
  PackageRouterEventArgs routing(RouteType("PullFile"), package);
  EXPECT_FALSE(routing.IsPermitOperation);
  EXPECT_EQ(routing.RouterType(), RouteType::PullFile());
  EXPECT_EQ(&routing.Package(), &package);

  std::vector<uint8_t> body = {7, 0, 1};
  ByteBlock block(body);
  ProtocolDataEventArgs data(7, block);
  EXPECT_FALSE(data.IsPermitOperation);
  EXPECT_FALSE(data.Handled);
  EXPECT_EQ(data.Protocol(), 7);
  EXPECT_EQ(&data.ByteBlock(), &block);
}

TEST(RouteType, HoldsItsKindLowerCasedAndTrimmed) {
  EXPECT_EQ(RouteType(" Ping "), RouteType::Ping());
  EXPECT_EQ(RouteType("PULLFILE"), RouteType::PullFile());
  EXPECT_NE(RouteType("rpc"), RouteType::Ping());
  EXPECT_EQ(std::hash<RouteType>{}(RouteType("Rpc ")), std::hash<RouteType>{}(RouteType::Rpc()));

  const std::vector<std::pair<const RouteType*, std::string>> predefined = {
      {&RouteType::Ping(), "ping"},
      {&RouteType::CreateChannel(), "createchannel"},
      {&RouteType::Rpc(), "rpc"},
      {&RouteType::PullFile(), "pullfile"},
      {&RouteType::LoadRemoteStream(), "loadremotestream"},
      {&RouteType::PushFile(), "pushfile"},
  };
  for (const auto& [type, text] : predefined) EXPECT_EQ(type->Value(), text);

  EXPECT_EQ(MessageOf<ArgumentException>([] { RouteType(""); }), "“value”不能为 null 或空。");
  try {
    RouteType empty("");
  } catch (const ArgumentException& e) {
    EXPECT_EQ(e.ParamName(), "value");
  }
}

}  // namespace
}  // namespace Corvane::Testing
