/*
 * Checks the event type behind socket notifications, the starting values of event arguments, the
 * exception texts, and the plugin base classes that turn general interface events into handlers
 * for one client or service type. The plugin tests add a recording plugin to a host's manager,
 * raise an event by naming its plain and its Async interface method, and compare what the plugin
 * recorded. The base classes cast the sender to the plugin's own type before they call a handler.
 * The host's counting logger makes a failed cast visible, as the manager logs it instead of
 * passing it to the raiser.
 */
#include <corvane/sockets/Event.h>
#include <corvane/sockets/plugins/ServicePlugin.h>
#include <corvane/sockets/plugins/TcpPluginBase.h>
#include <corvane/sockets/plugins/UdpSessionPluginBase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/core/container/ContainerExtension.h>
#include <corvane/sockets/ClientNotFindException.h>
#include <corvane/sockets/NotConnectedException.h>

#include "../core/CountingLogger.h"
#include "FakeConnection.h"

using namespace Corvane;
using Corvane::Testing::CountingLogger;
using SocketTestSupport::FakeTcpClient;

namespace PluginTests {

TEST(SocketEvent, CallsSubscribersInOrderUntilRemoved) {
  Event<void(std::vector<int>&)> event;
  EXPECT_TRUE(event.Empty());
  EventToken first = event.Add([](std::vector<int>& calls) { calls.push_back(1); });
  EventToken second = event.Add([](std::vector<int>& calls) { calls.push_back(2); });
  EXPECT_NE(first, second);
  std::vector<int> calls;
  event.Invoke(calls);
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));

  // A token is good for one removal. A second try and a default token, which Add never gave out,
  // both answer false and leave the other subscriber in place.
  EXPECT_TRUE(event.Remove(first));
  EXPECT_FALSE(event.Remove(first));
  EXPECT_FALSE(event.Remove(EventToken{}));
  calls.clear();
  event.Invoke(calls);
  EXPECT_EQ(calls, (std::vector<int>{2}));
  event.Clear();
  EXPECT_TRUE(event.Empty());
  EXPECT_THROW(event.Add(nullptr), ArgumentNullException);
}

TEST(SocketEvent, ATokenOfAnotherEventRemovesNothing) {
  Event<void()> a;
  Event<void()> b;
  // Both events hold one first subscriber here. Tokens numbered separately for each event would be
  // equal, and b would drop its own subscriber for a's token.
  EventToken fromA = a.Add([] {});
  b.Add([] {});
  EXPECT_FALSE(b.Remove(fromA));
  EXPECT_EQ(b.Count(), 1u);
}

TEST(SocketEvent, EveryHookRunsAndTheLastDecides) {
  Event<bool(int)> hook;
  // Without subscribers the result is empty rather than false, so a raiser can tell that nobody
  // answered from a hook that said no.
  EXPECT_EQ(hook.Invoke(1), std::nullopt);
  int runs = 0;
  // The comma operator counts the run and then yields the answer. This hook says false each time,
  // yet Invoke(1) gives true because the second hook's answer replaces it. Two hooks over two
  // raises make 4 runs.
  hook.Add([&](int) { return ++runs, false; });
  hook.Add([&](int value) { return ++runs, value > 0; });
  EXPECT_EQ(hook.Invoke(1), std::optional<bool>(true));
  EXPECT_EQ(hook.Invoke(-1), std::optional<bool>(false));
  EXPECT_EQ(runs, 4);
}

TEST(SocketEvent, SubscribersMayChangeTheEventWhileItRuns) {
  Event<void()> event;
  int laterRuns = 0;
  // Declared before Add because the subscriber captures it by reference and needs the token to
  // remove itself when it runs.
  EventToken self;
  self = event.Add([&] {
    event.Remove(self);
    event.Add([&] { ++laterRuns; });
  });
  event.Add([&] { ++laterRuns; });
  event.Invoke();  // the snapshot: the removed subscriber's neighbour still runs, the new one not yet
  EXPECT_EQ(laterRuns, 1);
  // Now the neighbour and the subscriber added during the first raise both run, which takes
  // laterRuns from 1 to 3.
  event.Invoke();
  EXPECT_EQ(laterRuns, 3);
}

TEST(SocketEvent, AThrowingSubscriberReachesTheRaiser) {
  Event<void()> event;
  event.Add([] { throw std::runtime_error("handler failed"); });
  // Invoke does not swallow a subscriber's exception, so code that raises an event has to expect
  // one.
  EXPECT_THROW(event.Invoke(), std::runtime_error);
}

TEST(SocketEvent, IsSafeToChangeAndRaiseFromManyThreads) {
  Event<void(std::atomic<int>&)> event;
  std::atomic<int> calls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        // The count is atomic because subscribers run on several threads at once.
        EventToken token = event.Add([](std::atomic<int>& count) { ++count; });
        event.Invoke(calls);
        EXPECT_TRUE(event.Remove(token));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_TRUE(event.Empty());
  // Each thread's own subscriber is present during its own raise, which gives at least 4 times 500
  // calls. A raise may also reach subscribers that other threads have just added, so the total has
  // no exact value.
  EXPECT_GE(calls.load(), 2000);
}

TEST(SocketEventArgs, StartWithTheirStatedFlags) {
  EXPECT_TRUE(OperationEventArgs().IsPermitOperation);
  EXPECT_TRUE(ConnectingEventArgs(nullptr).IsPermitOperation);
  EXPECT_TRUE(ClientConnectingEventArgs().IsPermitOperation);
  EXPECT_TRUE(SendingEventArgs({}).IsPermitOperation);
  DisconnectEventArgs disconnect(true, "Close主动断开");
  // Unlike the four argument types above, a disconnect starts out not permitted, so a handler that
  // does nothing leaves the flag false.
  EXPECT_FALSE(disconnect.IsPermitOperation);
  EXPECT_FALSE(disconnect.Handled);
  EXPECT_TRUE(disconnect.Manual);
  EXPECT_EQ(disconnect.Message, "Close主动断开");
}

TEST(SocketEventArgs, AFailedStartCarriesItsFailureAndMessage) {
  ServiceStateEventArgs failed(ServerState::Exception,
                               std::make_exception_ptr(CorvaneException("IPHosts为空，无法绑定")));
  EXPECT_EQ(failed.ServerState(), ServerState::Exception);
  EXPECT_TRUE(failed.Exception());
  // The message is taken from the exception that was passed in; a null exception, as below, leaves
  // it empty.
  EXPECT_EQ(failed.Message, "IPHosts为空，无法绑定");
  ServiceStateEventArgs started(ServerState::Running, nullptr);
  EXPECT_FALSE(started.Exception());
  EXPECT_EQ(started.Message, "");
}

TEST(SocketExceptions, CarryTheStatusTexts) {
  EXPECT_STREQ(NotConnectedException().what(), "客户端没有连接。");
  EXPECT_STREQ(ClientNotFindException("9").what(), "没有找到ID为9的客户端。");
  // Binding the temporary to a const reference keeps it alive until the end of the test, and
  // reading it through the base type shows that the text survives there.
  const CorvaneException& base = NotConnectedException("x", nullptr);
  EXPECT_STREQ(base.what(), "x");
}

// Records every typed handler it sees.
template <class TClient>
class RecordingPlugin : public TcpPluginBase<TClient> {
 public:
  // The base class depends on TClient, so SetOrder is found only through this.
  explicit RecordingPlugin(int32_t order = 0) { this->SetOrder(order); }

  void OnConnecting(TClient& /*client*/, OperationEventArgs& e) override {
    Record("OnConnecting");
    // Changes the raiser's object, which lets a test see that the handler got the original
    // arguments and not a copy.
    e.IsPermitOperation = false;
  }
  Task<void> OnConnectingAsync(TClient& /*client*/, OperationEventArgs& /*e*/) override {
    Record("OnConnectingAsync");
    return CompletedTask();
  }
  void OnIDChanged(TClient& /*client*/, CorvaneEventArgs& e) override {
    // A cast to a reference throws std::bad_cast on a wrong type, so other arguments cannot be
    // recorded by mistake.
    Record("OnIDChanged " + dynamic_cast<IDChangedEventArgs&>(e).NewID);
  }
  void OnSending(TClient& /*client*/, SendingEventArgs& e) override {
    Record("OnSending " + std::to_string(e.Buffer().size()));
  }
  void OnLoadedConfig(IPluginObject& /*sender*/, ConfigEventArgs& /*e*/) override {
    Record("OnLoadedConfig");
  }

  // Returns a copy made under the lock, so the caller can compare it without holding the mutex.
  std::vector<std::string> Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }

 private:
  void Record(std::string call) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
  }

  // Mutable because Calls is const and still has to lock.
  mutable std::mutex m_mutex;
  std::vector<std::string> m_calls;
};

struct PluginHost {
  // The members declared below are already built when this body runs. The logger goes into the
  // container before Setup hands the configuration to the client.
  PluginHost() {
    RegisterSingleton<ILog>(*Config->Container(), Logger);
    Client->Setup(Config);
  }

  std::shared_ptr<CorvaneConfig> Config = std::make_shared<CorvaneConfig>();
  std::shared_ptr<CountingLogger> Logger = std::make_shared<CountingLogger>();
  std::shared_ptr<FakeTcpClient> Client = std::make_shared<FakeTcpClient>();
  IPluginsManager& Manager() { return *Config->PluginsManager(); }
};

TEST(TcpPluginBase, TurnsInterfaceEventsIntoTypedHandlers) {
  PluginHost host;
  auto plugin = std::make_shared<RecordingPlugin<ITcpClientBase>>();
  host.Manager().Add(plugin);
  ITcpClientBase& client = *host.Client;

  OperationEventArgs connecting;
  host.Manager().Raise(&IConnectingPlugin::OnConnecting, &IConnectingPlugin::OnConnectingAsync, client,
                       connecting);
  EXPECT_FALSE(connecting.IsPermitOperation);
  IDChangedEventArgs renamed("1", "2");
  // Gives one record, not two: the plugin overrides OnIDChanged but not its Async twin, whereas
  // both connecting handlers are overridden above.
  host.Manager().Raise(&ITcpPlugin::OnIDChanged, &ITcpPlugin::OnIDChangedAsync, client, renamed);
  std::vector<uint8_t> bytes(5);
  SendingEventArgs sending(bytes);
  host.Manager().Raise(&ITcpPlugin::OnSendingData, &ITcpPlugin::OnSendingDataAsync, client, sending);
  ConfigEventArgs loaded(host.Config);
  host.Manager().Raise(&IConfigPlugin::OnLoadedConfig, &IConfigPlugin::OnLoadedConfigAsync,
                       static_cast<IPluginObject&>(*host.Client), loaded);
  // Handlers the plugin does not override do nothing.
  DisconnectEventArgs disconnected(false, "远程终端主动关闭");
  EXPECT_FALSE(host.Manager().Raise(&IDisconnectedPlguin::OnDisconnected,
                                    &IDisconnectedPlguin::OnDisconnectedAsync, client, disconnected));

  EXPECT_EQ(plugin->Calls(), (std::vector<std::string>{"OnConnecting", "OnConnectingAsync", "OnIDChanged 2",
                                                       "OnSending 5", "OnLoadedConfig"}));
  EXPECT_EQ(host.Logger->Errors.load(), 0);
}

// Adds nothing but a type of its own, so a plain FakeTcpClient fails the cast to it.
class OtherClient : public FakeTcpClient {};

TEST(TcpPluginBase, OfAClientTypeCastsTheSenderAndRefusesOtherClients) {
  PluginHost host;
  // Order 10 puts this plugin before the one with order 0. Its failures therefore come first, and
  // the calls recorded by the second plugin show that they do not stop the chain.
  auto typed = std::make_shared<RecordingPlugin<OtherClient>>(10);
  auto any = std::make_shared<RecordingPlugin<ITcpClientBase>>(0);
  host.Manager().Add(typed);
  host.Manager().Add(any);

  OperationEventArgs fromFake;
  host.Manager().Raise(&IConnectingPlugin::OnConnecting, &IConnectingPlugin::OnConnectingAsync,
                       static_cast<ITcpClientBase&>(*host.Client), fromFake);
  // The typed plugin's handler and twin fail the cast; both are logged, and the next plugin runs.
  EXPECT_EQ(host.Logger->Errors.load(), 2);
  EXPECT_TRUE(typed->Calls().empty());
  EXPECT_EQ(any->Calls(), (std::vector<std::string>{"OnConnecting", "OnConnectingAsync"}));

  // Raised through the host's manager, so this client needs no setup; only its type matters.
  auto other = std::make_shared<OtherClient>();
  OperationEventArgs fromOther;
  host.Manager().Raise(&IConnectingPlugin::OnConnecting, &IConnectingPlugin::OnConnectingAsync,
                       static_cast<ITcpClientBase&>(*other), fromOther);
  EXPECT_EQ(typed->Calls(), (std::vector<std::string>{"OnConnecting", "OnConnectingAsync"}));
}

// A sender that hosts plugins, standing in for a service or session.
class FakeService : public IPluginObject {
 public:
  // Null is enough here and for the manager below, because the tests raise events through the
  // host's manager and use this object only as the sender.
  std::shared_ptr<IContainer> Container() const override { return nullptr; }
  std::shared_ptr<IPluginsManager> PluginsManager() const override { return nullptr; }
  bool UsePlugin() const override { return true; }
};
// A derived service, used to show that a plugin written for FakeService accepts subtypes as well.
class OtherService : public FakeService {};

class StatePlugin : public ServicePlugin<FakeService> {
 public:
  void OnStarted(FakeService& /*sender*/, ServiceStateEventArgs& e) override {
    States.push_back(e.ServerState());
  }
  void OnStoped(FakeService& /*sender*/, ServiceStateEventArgs& e) override {
    States.push_back(e.ServerState());
  }
  // Needs no lock: the test reads it on the raising thread after Raise has returned.
  std::vector<ServerState> States;
};

TEST(ServicePlugin, SeesItsServiceStartAndStop) {
  PluginHost host;
  auto plugin = std::make_shared<StatePlugin>();
  host.Manager().Add(plugin);
  OtherService service;
  ServiceStateEventArgs started(ServerState::Running, nullptr);
  host.Manager().Raise(&IServicePlugin::OnStarted, &IServicePlugin::OnStartedAsync,
                       static_cast<IPluginObject&>(service), started);
  ServiceStateEventArgs stopped(ServerState::Stopped, nullptr);
  host.Manager().Raise(&IServicePlugin::OnStoped, &IServicePlugin::OnStopedAsync,
                       static_cast<IPluginObject&>(service), stopped);
  EXPECT_EQ(plugin->States, (std::vector<ServerState>{ServerState::Running, ServerState::Stopped}));

  // A client is no service: the cast fails and is logged.
  host.Manager().Raise(&IServicePlugin::OnStarted, &IServicePlugin::OnStartedAsync,
                       static_cast<IPluginObject&>(*host.Client), started);
  EXPECT_EQ(plugin->States.size(), 2u);
  // One raise gives two errors, one for OnStarted and one for OnStartedAsync. StatePlugin
  // overrides only the first, so the base class makes the cast in both.
  EXPECT_EQ(host.Logger->Errors.load(), 2);
}

class DatagramPlugin : public UdpSessionPluginBase<FakeService> {
 public:
  void OnReceivedData(FakeService& /*session*/, UdpReceivedDataEventArgs& e) override {
    From.push_back(e.EndPoint().ToString());
    // Marks the event as handled, which is what makes Raise return true in the test below; the
    // unhandled disconnect in the TCP test gets false.
    e.Handled = true;
  }
  std::vector<std::string> From;
};

TEST(UdpSessionPluginBase, SeesEachDatagramWithItsSender) {
  PluginHost host;
  auto plugin = std::make_shared<DatagramPlugin>();
  plugin->SetOrder(3);
  plugin->SetPluginsManager(host.Config->PluginsManager());
  plugin->SetLogger(host.Logger);
  host.Manager().Add(plugin);
  FakeService session;
  // The last two arguments can be null because the plugin looks only at the endpoint. An IPv6
  // address is printed in brackets, which keeps its colons apart from the one before the port.
  UdpReceivedDataEventArgs e(IPEndPoint::Create("::1", 9000), nullptr, nullptr);
  EXPECT_TRUE(host.Manager().Raise(&IUdpSessionPlugin::OnReceivedData,
                                   &IUdpSessionPlugin::OnReceivedDataAsync,
                                   static_cast<IPluginObject&>(session), e));
  EXPECT_EQ(plugin->From, (std::vector<std::string>{"[::1]:9000"}));
  EXPECT_EQ(plugin->Order(), 3);
  EXPECT_EQ(plugin->PluginsManager(), host.Config->PluginsManager());
  EXPECT_EQ(plugin->Logger(), host.Logger);
}

}  // namespace PluginTests
