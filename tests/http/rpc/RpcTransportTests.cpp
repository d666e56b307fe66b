// CorvaneRpc over the HTTP upgrade and over WebSocket: one suite with the transport as its
// parameter, the checks that every transport must pass, and then what is special to each.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <corvane/http/client/HttpClientBase.h>
#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/rpc/HttpCorvaneRpcService.h>
#include <corvane/http/service/DefaultHttpServicePlugin.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/rpc/transfer/FileOperator.h>
#include <corvane/sockets/ClientNotFindException.h>
#include <corvane/sockets/NotConnectedException.h>

#include <corvane/http/rpc/WSCorvaneRpcPluginBase.h>
#include <corvane/sockets/plugins/TcpPluginBase.h>

#include "RpcTransports.h"
#include "core/FileTestSupport.h"
#include "http/HttpTestSupport.h"
#include "rpc/ChannelCarrying.h"
#include "support/RawSockets.h"

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;

class RpcTransportSuite : public ::testing::TestWithParam<TransportKind> {
 protected:
  std::unique_ptr<TransportUnderTest> Transport = MakeTransport(GetParam());
};

TEST_P(RpcTransportSuite, CallsGoBothWaysOverOneConnection) {
  auto client = Transport->Connect();
  ASSERT_TRUE(client->IsHandshaked());
  EXPECT_EQ(client->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 2, 3), 5);
  EXPECT_EQ(client->Invoke<std::string>("toolbox.echo", InvokeOption::WaitInvoke, "你好"), "你好");
  EXPECT_EQ(client->InvokeAsync<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 40, 2).Get(), 42);
  try {
    client->Invoke("toolbox.fail", InvokeOption::WaitInvoke, "不行");
    ADD_FAILURE() << "the method's failure was lost";
  } catch (const RpcException& e) {
    EXPECT_EQ(std::string(e.what()), "函数执行异常，详细信息：函数内部发生异常，信息：不行");
  }
  EXPECT_EQ(client->Invoke<int32_t>("toolbox.askback", InvokeOption::WaitInvoke, 21), 42);
  auto serviceEnd = Transport->ServiceEnd(Transport->IdOf(*client));
  ASSERT_TRUE(serviceEnd);
  EXPECT_EQ(serviceEnd->Invoke<int32_t>("peer.twice", InvokeOption::WaitInvoke, 8), 16);
  EXPECT_TRUE(client->Ping(1s));
  EXPECT_TRUE(serviceEnd->Ping(1s));
  const std::vector<uint8_t> bytes{1, 2, 3};
  EXPECT_NO_THROW(client->Send(int16_t{10}, bytes));
}

TEST_P(RpcTransportSuite, ADisconnectWakesAWaitingCallAtOnceAndAReconnectHandshakesAgain) {
  auto client = Transport->Connect();
  auto call = std::async(std::launch::async, [&] {
    return client->Invoke<int32_t>("toolbox.sleep", InvokeOption::WaitInvoke, 5000);
  });
  std::this_thread::sleep_for(200ms);  // the call is on its way
  const auto started = std::chrono::steady_clock::now();
  Transport->CloseServiceEnd(Transport->IdOf(*client));
  EXPECT_THROW(call.get(), NotConnectedException);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_FALSE(client->IsHandshaked());

  Transport->Reconnect(*client);
  ASSERT_TRUE(client->IsHandshaked());
  EXPECT_EQ(client->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 1, 1), 2);
}

TEST_P(RpcTransportSuite, ChannelsRunBothWaysWithFlowControl) {
  auto client = Transport->Connect();
  auto serviceEnd = Transport->ServiceEnd(Transport->IdOf(*client));
  ASSERT_TRUE(serviceEnd);
  {
    SCOPED_TRACE("client to its service end");
    ExpectCarried(client->CreateChannel(), *serviceEnd);
  }
  {
    SCOPED_TRACE("service end to its client");
    ExpectCarried(serviceEnd->CreateChannel(), *client);
  }
}

std::shared_ptr<FileOperator> Transfer(const std::string& resource, const std::string& save) {
  auto op = std::make_shared<FileOperator>();
  op->SetResourcePath(resource);
  op->SetSavePath(save);
  return op;
}

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 + i / 251);
  return bytes;
}

TEST_P(RpcTransportSuite, FilesAndSmallFilesArriveWholeEitherWay) {
  auto client = Transport->Connect();
  auto serviceEnd = Transport->ServiceEnd(Transport->IdOf(*client));
  ASSERT_TRUE(serviceEnd);
  const auto clientRoot = Transport->ClientRoot();
  const auto serviceRoot = Transport->ServiceRoot();
  // Several chunks with a short last one, so that frames of many messages go each way.
  const std::string big = Pattern(3 * 524288 + 3);
  WriteText(clientRoot / "up.bin", big);
  WriteText(serviceRoot / "served.bin", Pattern(700001));
  WriteText(serviceRoot / "note.txt", "a small note");
  WriteText(clientRoot / "empty.bin", "");

  struct Case {
    std::string Name;
    std::function<Result()> Run;
    std::filesystem::path Source;
    std::filesystem::path Arrived;
  };
  const std::vector<Case> cases = {
      {"push", [&] { return client->PushFile(Transfer("up.bin", "pushed.bin")); }, clientRoot / "up.bin",
       serviceRoot / "pushed.bin"},
      {"push empty", [&] { return client->PushFileAsync(Transfer("empty.bin", "empty.bin")).Get(); },
       clientRoot / "empty.bin", serviceRoot / "empty.bin"},
      {"pull", [&] { return client->PullFile(Transfer("served.bin", "pulled.bin")); },
       serviceRoot / "served.bin", clientRoot / "pulled.bin"},
      {"service end pushes", [&] { return serviceEnd->PushFile(Transfer("served.bin", "given.bin")); },
       serviceRoot / "served.bin", clientRoot / "given.bin"},
      {"service end pulls", [&] { return serviceEnd->PullFileAsync(Transfer("up.bin", "taken.bin")).Get(); },
       clientRoot / "up.bin", serviceRoot / "taken.bin"},
      {"small push", [&] { return client->PushSmallFile("small.txt", serviceRoot / "note.txt"); },
       serviceRoot / "note.txt", serviceRoot / "small.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Result result = c.Run();
    ASSERT_EQ(result.ResultCode(), ResultCode::Success) << result.Message().value_or("");
    EXPECT_EQ(ReadText(c.Arrived), ReadText(c.Source));
  }

  PullSmallFileResult pulled = client->PullSmallFile("note.txt");
  ASSERT_EQ(pulled.ResultCode(), ResultCode::Success) << pulled.Message().value_or("");
  ASSERT_TRUE(pulled.Value());
  EXPECT_EQ(std::string(pulled.Value()->begin(), pulled.Value()->end()), "a small note");
  const std::string mine = Pattern(100000);
  WriteText(clientRoot / "mine.bin", mine);
  PullSmallFileResult taken = serviceEnd->PullSmallFileAsync("mine.bin").Get();
  ASSERT_EQ(taken.ResultCode(), ResultCode::Success) << taken.Message().value_or("");
  EXPECT_EQ(std::string(taken.Value()->begin(), taken.Value()->end()), mine);
  // Calls still pass once the transfers have ended.
  EXPECT_EQ(client->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 2, 2), 4);
}

TEST_P(RpcTransportSuite, TheServiceEndsConfigurationIsFreedOnceBothEndsAreDisposedAndDropped) {
  const std::weak_ptr<IContainer> container = Transport->ServiceContainer();
  {
    auto client = Transport->Connect();
    auto serviceEnd = Transport->ServiceEnd(Transport->IdOf(*client));
    ASSERT_TRUE(serviceEnd);
    EXPECT_EQ(client->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 1, 2), 3);
    ExpectCarried(client->CreateChannel(), *serviceEnd);
    dynamic_cast<DisposableObject&>(*client).Dispose();
  }
  Transport.reset();
  // Work of the last calls may still hold an actor for a moment on the worker pool.
  EXPECT_TRUE(WaitUntil([&] { return container.expired(); }))
      << "something keeps the container, its registry and its plugins";
}

INSTANTIATE_TEST_SUITE_P(Transports, RpcTransportSuite,
                         ::testing::Values(TransportKind::HttpUpgrade, TransportKind::WebSocket),
                         [](const auto& info) { return std::string(Name(info.param)); });

TEST(HttpCorvaneRpc, OnePortServesHttpAndTheUpgrade) {
  RpcServiceHost<HttpCorvaneRpcService> host(
      [](CorvaneConfig& config) { UseDefaultHttpServicePlugin(*config.PluginsManager()); });
  auto rpc = host.Connected<HttpCorvaneRpcClient>();
  EXPECT_EQ(rpc->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 2, 3), 5);
  EXPECT_EQ(&rpc->Connect(kConnectTimeout), static_cast<ITcpClient*>(rpc.get()));

  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, host.Host());
  auto http = BuildWithHttpClient(config);
  HttpRequest request;
  InitHeaders(AsGet(request)).SetUrl("/page");
  auto response = http->RequestContent(request);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->StatusCode(), "404");
  EXPECT_EQ(rpc->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 3, 3), 6);
}

TEST(HttpCorvaneRpc, ARefusedUpgradeLeavesTheConnectionInHttpAndIsAskedAgain) {
  auto config = std::make_shared<CorvaneConfig>();
  SetListenIPHosts(*config, {IPHost("127.0.0.1", 0)});
  UseDefaultHttpServicePlugin(*config->PluginsManager());
  auto plain = BuildWithHttpService(config);
  auto clientConfig = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*clientConfig, "127.0.0.1:" + std::to_string(plain->Monitors().front().EndPoint().Port));
  auto client = std::make_shared<HttpCorvaneRpcClient>();
  client->Setup(clientConfig);
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      client->Connect(1000ms);
      ADD_FAILURE() << "a plain HTTP service upgraded";
    } catch (const CorvaneException& e) {
      EXPECT_EQ(std::string(e.what()), "Not Found");
    }
    EXPECT_TRUE(client->Online());
  }
  plain->Dispose();
}

TEST(HttpCorvaneRpc, GoesThroughAConnectProxyAsTheHttpClientDoes) {
  RpcServiceHost<HttpCorvaneRpcService> host;
  for (const std::string closing : {"", "close"}) {
    std::vector<std::string> arguments = {"python3", PeersScript(), "proxy", "user:secret"};
    if (!closing.empty()) arguments.push_back(closing);
    PortChild proxy(arguments);
    const IPHost proxyHost("127.0.0.1", proxy.Port());
    auto rpc = host.Connected<HttpCorvaneRpcClient>(
        [&](CorvaneConfig& config) { SetHttpProxy(config, HttpProxy(proxyHost, "user", "secret")); });
    EXPECT_EQ(rpc->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 2, 3), 5) << closing;
    EXPECT_EQ(rpc->RemoteIPHost()->Port(), host.Port());

    auto refused = host.NewClient<HttpCorvaneRpcClient>(
        [&](CorvaneConfig& config) { SetHttpProxy(config, HttpProxy(proxyHost)); });
    try {
      refused->Connect(kConnectTimeout);
      ADD_FAILURE() << "a proxy that asks for a credential let the client through";
    } catch (const CorvaneException& e) {
      EXPECT_EQ(std::string(e.what()), "未指定代理的凭据。");
    }
    EXPECT_FALSE(refused->Online());
    EXPECT_EQ(refused->RemoteIPHost()->Port(), host.Port());
  }
}

TEST(HttpCorvaneRpc, ARefusedHandshakeIsRepeatedAloneOnTheUpgradedConnection) {
  RpcServiceHost<HttpCorvaneRpcService> host;
  auto client =
      host.NewClient<HttpCorvaneRpcClient>([](CorvaneConfig& config) { SetVerifyToken(config, "wrong"); });
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_THROW(client->Connect(kConnectTimeout), TokenVerifyException);
    EXPECT_TRUE(client->Online());
  }
  EXPECT_EQ(host.Service->Count(), 1u);
}

TEST(HttpCorvaneRpc, ARefusedHandshakeTakesNoIdAndConnectionsWithoutAdmissionAreNotFound) {
  RpcServiceHost<HttpCorvaneRpcService> host;
  auto intruder = host.NewClient<HttpCorvaneRpcClient>(
      [](CorvaneConfig& config) { SetDefaultId(SetVerifyToken(config, "wrong"), "alice"); });
  EXPECT_THROW(intruder->Connect(kConnectTimeout), TokenVerifyException);
  ASSERT_TRUE(intruder->Online());
  const auto intruderId = host.Service->GetIDs();
  ASSERT_EQ(intruderId.size(), 1u);
  EXPECT_NE(intruderId[0], "alice") << "the wished ID is granted only with the handshake";
  EXPECT_FALSE(host.Service->Ping(intruderId[0], 1000ms)) << "an unadmitted connection is not found";

  auto alice =
      host.Connected<HttpCorvaneRpcClient>([](CorvaneConfig& config) { SetDefaultId(config, "alice"); });
  EXPECT_EQ(alice->ID(), "alice");
  EXPECT_EQ(host.Service->Invoke<int32_t>("alice", "peer.twice", InvokeOption::WaitInvoke, 4), 8);
  try {
    host.Service->Invoke<int32_t>("7", "peer.twice", InvokeOption::WaitInvoke, 4);
    ADD_FAILURE() << "an unknown ID was found";
  } catch (const ClientNotFindException& e) {
    EXPECT_EQ(std::string(e.what()), "没有找到ID为7的客户端。");
  }
  EXPECT_FALSE(host.Service->Ping("7", 1000ms));
}

/// A service that accepts one connection and reads it up to the end of the upgrade request; then
/// it writes `reply` and closes when `closes`, or else stays silent until the client ends.
class UpgradeWaitPeer {
 public:
  UpgradeWaitPeer(std::string reply, bool closes)
      : m_listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::listen(m_listener, 1), 0);
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this, reply = std::move(reply), closes] { Serve(reply, closes); });
  }
  ~UpgradeWaitPeer() {
    // Wakes a pending accept or read when the client never came or never ended.
    ::shutdown(m_listener, SHUT_RDWR);
    ::shutdown(m_connection.load(), SHUT_RDWR);
    m_thread.join();
    ::close(m_listener);
  }
  UpgradeWaitPeer(const UpgradeWaitPeer&) = delete;
  UpgradeWaitPeer& operator=(const UpgradeWaitPeer&) = delete;

  std::string Host() const { return "127.0.0.1:" + std::to_string(m_port); }
  /// True once the whole upgrade request has arrived.
  bool RequestArrived() {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, kConnectTimeout, [this] { return m_requestArrived; });
  }

 private:
  static constexpr const char* kHeadEnd = "\r\n\r\n";

  void Serve(const std::string& reply, bool closes) {
    const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    m_connection.store(fd);
    std::string request;
    char buffer[256];
    ssize_t count = 1;
    while (request.find(kHeadEnd) == std::string::npos && count > 0) {
      count = ::recv(fd, buffer, sizeof buffer, 0);
      if (count > 0) request.append(buffer, static_cast<size_t>(count));
    }
    {
      std::lock_guard lock(m_mutex);
      m_requestArrived = count > 0;
      m_changed.notify_all();
    }
    if (!reply.empty()) ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    // Silent: the client's end of the stream (or the destructor) ends the read.
    while (!closes && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
    m_connection.store(-1);
    ::close(fd);
  }

  const int m_listener;
  int m_port = 0;
  std::atomic<int> m_connection{-1};
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_requestArrived = false;  // under m_mutex
  std::thread m_thread;
};

/// A client of either upgrading transport, reduced to what the upgrade-wait test drives.
struct UpgradingClient {
  const char* Name;
  std::function<void()> Connect;
  std::function<void(const std::string& message)> Close;
  std::function<void()> Dispose;
  std::function<bool()> Online;
  /// The upgrade's answer is a CorvaneRpc one, whose cut wait says NotConnectedException.
  bool SaysNotConnected;
};

// The WebSocket's connect bounds its upgrade by the Connect time-out: given the HTTP upgrade's
// fixed one, a wait that is not cut short shows alike on both.
constexpr auto kUpgradeWait = HttpCorvaneRpcClient::kUpgradeTimeout;

/// `client` behind the upgrade-wait test's operations; its Connect waits `timeout`.
template <class TClient>
UpgradingClient Driving(const char* name, std::shared_ptr<TClient> client, std::chrono::milliseconds timeout,
                        bool saysNotConnected) {
  return {name,
          [client, timeout] { client->Connect(timeout); },
          [client](const std::string& message) { client->Close(message); },
          [client] { client->Dispose(); },
          [client] { return client->CanSend(); },
          saysNotConnected};
}

UpgradingClient HttpUpgradeClient(const std::string& host) {
  auto client = std::make_shared<HttpCorvaneRpcClient>();
  client->Setup(host);
  return Driving("HttpCorvaneRpcClient", client, kConnectTimeout, true);
}

UpgradingClient WebSocketUpgradeClient(const std::string& host) {
  auto client = std::make_shared<WSCorvaneRpcClient>();
  client->Setup("ws://" + host + "/rpc");
  return Driving("WSCorvaneRpcClient", client, kUpgradeWait, false);
}

// The connect lock must not keep the break out of the upgrade's wait: whichever end closes,
// Connect ends at once with the error of a closed connection, and Close and Dispose return at once.
TEST(UpgradeWait, AnEndOfTheConnectionDuringTheUpgradeEndsConnectAtOnce) {
  enum class End : uint8_t { ServiceCloses, ClientCloses, ClientDisposes };
  struct Case {
    const char* Name;
    End How;
    std::string Reply;
  };
  const Case cases[] = {
      {"the service closes", End::ServiceCloses, ""},
      {"the service answers no HTTP and closes", End::ServiceCloses, "SSH-2.0-garbage\r\n"},
      {"the client closes", End::ClientCloses, ""},
      {"the client is disposed", End::ClientDisposes, ""},
  };
  for (auto makeClient : {HttpUpgradeClient, WebSocketUpgradeClient}) {
    for (const Case& c : cases) {
      UpgradeWaitPeer peer(c.Reply, c.How == End::ServiceCloses);
      UpgradingClient client = makeClient(peer.Host());
      const std::string name = std::string(client.Name) + ", " + c.Name;
      const auto start = std::chrono::steady_clock::now();
      auto connecting = std::async(std::launch::async, client.Connect);
      ASSERT_TRUE(peer.RequestArrived()) << name;
      if (c.How == End::ClientCloses) client.Close("bye");
      if (c.How == End::ClientDisposes) client.Dispose();
      try {
        connecting.get();
        ADD_FAILURE() << name << ": connected";
      } catch (const TimeoutException&) {
        ADD_FAILURE() << name << ": waited out the upgrade";
      } catch (const CorvaneException& e) {
        if (client.SaysNotConnected) {
          EXPECT_NE(dynamic_cast<const NotConnectedException*>(&e), nullptr) << name << ": " << e.what();
        }
      }
      EXPECT_LT(std::chrono::steady_clock::now() - start, kUpgradeWait / 2) << name;
      EXPECT_FALSE(client.Online()) << name;
      client.Dispose();
    }
  }
}

TEST(WSCorvaneRpc, NeedsAUrl) {
  auto client = std::make_shared<WSCorvaneRpcClient>();
  client->Setup("127.0.0.1:7789");
  try {
    client->Connect(1s);
    ADD_FAILURE() << "connected without a URL";
  } catch (const CorvaneException& e) {
    EXPECT_EQ(std::string(e.what()), "RemoteIPHost必须为Uri格式。");
  }
  EXPECT_FALSE(client->CanSend());
}

TEST(WSCorvaneRpc, EachEndOfTheWebSocketIsReportedOnceWithItsCause) {
  WebSocketTransport transport;
  auto client = std::dynamic_pointer_cast<WSCorvaneRpcClient>(transport.Connect());
  std::mutex mutex;
  std::vector<std::pair<bool, std::string>> ends;
  client->Disconnected().Add([&](WSCorvaneRpcClient&, DisconnectEventArgs& e) {
    std::lock_guard lock(mutex);
    ends.emplace_back(e.Manual, e.Message);
  });
  ASSERT_TRUE(client->CanSend());
  client->Close("anything");
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lock(mutex);
    return !ends.empty();
  }));
  EXPECT_FALSE(client->CanSend());
  EXPECT_FALSE(client->IsHandshaked());
  client->Close("again");  // no WebSocket is open: nothing happens

  client->Connect(kConnectTimeout);
  ASSERT_TRUE(client->IsHandshaked());
  transport.CloseServiceEnd(transport.IdOf(*client));
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lock(mutex);
    return ends.size() == 2;
  }));
  std::this_thread::sleep_for(100ms);
  std::lock_guard lock(mutex);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0], std::make_pair(true, std::string("调用Close")));
  EXPECT_FALSE(ends[1].first);
  EXPECT_EQ(ends[1].second, "远程终端主动关闭");
}

/// Records the TCP events of a client's WebSocket, with the client each came from.
class ConnectionEvents : public TcpPluginBase<ITcpClientBase> {
 public:
  using TcpPluginBase<ITcpClientBase>::OnConnected;
  using TcpPluginBase<ITcpClientBase>::OnConnecting;
  using TcpPluginBase<ITcpClientBase>::OnDisconnecting;
  void OnConnecting(ITcpClientBase& connection, OperationEventArgs&) override {
    Add("connecting", connection);
  }
  void OnConnected(ITcpClientBase& connection, CorvaneEventArgs&) override { Add("connected", connection); }
  void OnDisconnecting(ITcpClientBase& connection, DisconnectEventArgs&) override {
    Add("disconnecting", connection);
  }
  std::vector<std::pair<std::string, WSCorvaneRpcClient*>> Seen() {
    std::lock_guard lock(m_mutex);
    return m_seen;
  }

 private:
  void Add(std::string name, ITcpClientBase& connection) {
    std::lock_guard lock(m_mutex);
    m_seen.emplace_back(std::move(name), WSCorvaneRpcClientOf(connection).get());
  }
  std::mutex m_mutex;
  std::vector<std::pair<std::string, WSCorvaneRpcClient*>> m_seen;
};

/// Records the breaks of a client, typed, and handles them while Handles is set.
class BreakRecorder : public WSCorvaneRpcPluginBase<> {
 public:
  using WSCorvaneRpcPluginBase<>::OnDisconnected;
  void OnDisconnected(WSCorvaneRpcClient& client, DisconnectEventArgs& e) override {
    std::lock_guard lock(m_mutex);
    m_breaks.push_back({&client, e.Manual, e.Message, client.IsHandshaked()});
    e.Handled = Handles.load();
  }
  struct Break {
    WSCorvaneRpcClient* Client;
    bool Manual;
    std::string Message;
    bool ActorHandshaked;
    bool operator==(const Break&) const = default;
  };
  std::vector<Break> Breaks() {
    std::lock_guard lock(m_mutex);
    return m_breaks;
  }
  std::atomic<bool> Handles{false};

 private:
  std::mutex m_mutex;
  std::vector<Break> m_breaks;
};

TEST(WSCorvaneRpc, TheWebSocketsEventsReachThePluginsAndAHandledBreakRaisesNoDisconnected) {
  WebSocketTransport transport;
  auto events = std::make_shared<ConnectionEvents>();
  auto breaks = std::make_shared<BreakRecorder>();
  auto client = transport.ConnectWith([&](CorvaneConfig& config) {
    config.PluginsManager()->Add(events);
    config.PluginsManager()->Add(breaks);
  });
  std::atomic<int> disconnected{0};
  client->Disconnected().Add([&](WSCorvaneRpcClient&, DisconnectEventArgs&) { ++disconnected; });
  using Seen = std::vector<std::pair<std::string, WSCorvaneRpcClient*>>;
  EXPECT_EQ(events->Seen(), (Seen{{"connecting", client.get()}, {"connected", client.get()}}));

  client->Close("anything");
  ASSERT_TRUE(WaitUntil([&] { return disconnected == 1; }));
  EXPECT_EQ(events->Seen().back(), std::make_pair(std::string("disconnecting"), client.get()));
  using Break = BreakRecorder::Break;
  // The actor is closed before any plugin hears of the break.
  EXPECT_EQ(breaks->Breaks(), (std::vector<Break>{{client.get(), true, "调用Close", false}}));

  // A close frame from the service: echoed, then reported as the peer's end, not manual.
  breaks->Handles = true;
  client->Connect(kConnectTimeout);
  auto socket = transport.ServiceSocket(transport.IdOf(*client));
  ASSERT_TRUE(socket);
  ASSERT_TRUE(CloseWithWS(*socket, "bye"));
  ASSERT_TRUE(WaitUntil([&] { return breaks->Breaks().size() == 2; }));
  EXPECT_EQ(breaks->Breaks().back(), (Break{client.get(), false, "远程终端主动关闭", false}));
  EXPECT_TRUE(WaitUntil([&] { return !socket->Online(); })) << "the service heard the close echoed";
  EXPECT_EQ(disconnected, 1) << "a plugin handled the second break";
}

}  // namespace
}  // namespace Corvane::Testing
