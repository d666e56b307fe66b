/*
 * Drives a TcpService over real loopback sockets and checks it from outside: event order and
 * texts, IDs, limits, closing, start and stop states, races, TLS and reading by stream. Most tests
 * build a ServiceHost, which configures, sets up and starts a service in its constructor and
 * disposes it in its destructor, while a raw socket or an Observed client plays the peer. Handlers
 * run on other threads and write lines to a shared Journal, so a test waits for a line or polls a
 * condition before it asserts. Message texts are compared literally, so a changed text in the
 * library has to be changed here too.
 */
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/sockets/ClientNotFindException.h>
#include <corvane/sockets/NotConnectedException.h>
#include <corvane/sockets/interfaces/SenderExtension.h>
#include <corvane/sockets/internal/IoLoop.h>
#include <corvane/sockets/plugins/ServicePlugin.h>
#include <corvane/sockets/plugins/TcpPluginBase.h>
#include <corvane/sockets/tcp/TcpService.h>
#include <corvane/sockets/tls/TlsExceptions.h>

#include "AdapterTestSupport.h"
#include "OpenSockets.h"
#include "TcpTestSupport.h"
#include "TlsTestSupport.h"

namespace Corvane {
namespace {

using namespace std::chrono_literals;
using Testing::ConnectedSocket;
using Testing::ConnectRaw;
using Testing::EventuallyTrue;
using Testing::FixedHeader;
using Testing::Frame;
using Testing::kWait;
using Testing::Observed;
using Testing::ReadExactly;
using Testing::SendBufferOf;
using Testing::Signal;
using Testing::SocketPort;
using Testing::TestPki;
using Testing::UniqueFd;
using Testing::WriteAll;
using Bytes = std::vector<uint8_t>;
using Keys = CorvaneConfigExtension;

// The span borrows the string's bytes and copies nothing, so it is valid only while that string
// lives. A temporary made for the call, as in Send(Text("x")), lasts until the end of the full
// expression.
std::span<const uint8_t> Text(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Copies Length() bytes, so the text may outlive the block and zero bytes inside it are kept. A
// null block gives an empty string, which lets handlers call this without a check of their own.
std::string Body(const ByteBlock* block) {
  return block ? std::string(reinterpret_cast<const char*>(block->Buffer()),
                             static_cast<size_t>(block->Length()))
               : std::string();
}

/// Lines that handlers on other threads add; shared with the handlers, which may outlive a test's
/// Dispose by a moment.
class Journal {
 public:
  // The list is changed through the same Signal that the waiting methods test it with, so a
  // waiting test sees the new line.
  void Add(std::string line) {
    m_signal.Update([&] { m_lines.push_back(std::move(line)); });
  }
  // Satisfied by at least `count` lines, so surplus lines do not fail it. A test that cares about
  // the exact content compares Lines() afterwards.
  bool WaitForCount(size_t count) {
    return m_signal.WaitFor([&] { return m_lines.size() >= count; });
  }
  // Compares whole lines, unlike Count, and also finds a line added before the call, so a test
  // need not start waiting before the event happens.
  bool WaitFor(const std::string& line) {
    return m_signal.WaitFor([&] { return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end(); });
  }
  // Returns a copy taken under the lock, so the caller can compare it while handlers go on adding
  // lines.
  std::vector<std::string> Lines() {
    std::lock_guard lock(m_signal.Mutex());
    return m_lines;
  }
  // Searching backwards from position 0 can match only at the start of a line. So "connected "
  // does not count "disconnected 1 ...", while "disconnect" counts both the disconnecting and the
  // disconnected lines. An unfinished number is a prefix too: "disconnected 2" would also count ID
  // 20.
  size_t Count(const std::string& prefix) {
    std::lock_guard lock(m_signal.Mutex());
    return static_cast<size_t>(std::count_if(
        m_lines.begin(), m_lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
  }
  // Forgets what was recorded so far, so that later counts cover only the step under test.
  void Clear() {
    std::lock_guard lock(m_signal.Mutex());
    m_lines.clear();
  }

 private:
  // Its mutex guards m_lines; code that touches the list outside Update and WaitFor must lock it,
  // as Lines, Count and Clear do.
  Signal m_signal;
  std::vector<std::string> m_lines;
};

// Gives for example "Dispose主动断开 manual". The word "remote" says no more than that Manual is
// false: a connection that ends because a Connected handler threw is also reported as "remote".
std::string Describe(const DisconnectEventArgs& e) {
  return e.Message + (e.Manual ? " manual" : " remote");
}

/// True when the peer ends the stream (or resets it) within kWait; bytes before the end are skipped.
bool PeerEnds(int fd) {
  // Polls in slices of 100 ms so that the deadline is looked at even when the peer stays silent. A
  // quiet slice or an interrupted poll goes round again. After poll reports the socket ready, recv
  // gives 0 for an orderly end and -1 for a reset, and both count as the end.
  auto deadline = std::chrono::steady_clock::now() + kWait;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, 100) <= 0) continue;
    uint8_t buffer[256];
    if (::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT) <= 0) return true;
  }
  return false;
}

/// Closes with a reset instead of an orderly end.
void Reset(UniqueFd& fd) {
  // Lingering switched on with a time of zero makes close() drop unsent data and send RST instead
  // of FIN. The option has to be set before the descriptor is closed.
  linger abort{1, 0};
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
  fd.Reset();
}

// The trusted root is what a client's certificate is checked against, so the client certificate
// from TestPki is accepted when `clientCertificateRequired` is true. The result is typed as the
// base SslOption because that is what the configuration property takes for both sides.
std::shared_ptr<const SslOption> ServiceTls(bool clientCertificateRequired = false) {
  auto option = std::make_shared<ServiceSslOption>();
  option->Certificate = TestPki::Get().Server;
  option->ClientCertificateRequired = clientCertificateRequired;
  option->TrustedRoots = {TestPki::Get().Ca.Root()};
  return option;
}

std::shared_ptr<const SslOption> ClientTls(std::vector<Certificate> certificates = {}) {
  auto option = std::make_shared<ClientSslOption>();
  option->TargetHost = "localhost";
  option->TrustedRoots = {TestPki::Get().Ca.Root()};
  option->ClientCertificates = std::move(certificates);
  return option;
}

/// A TCP client with its own configuration, as Observed makes it, over TLS when `option` is given.
std::unique_ptr<Observed> TlsClient(const std::string& host, std::shared_ptr<const SslOption> option,
                                    DataHandlingAdapterFactory adapter = {}) {
  // Observed sets up its client on construction, before the TLS option is known. The option is
  // therefore put into that same configuration and Setup is run again, which has to happen before
  // the caller connects.
  auto observed = std::make_unique<Observed>(host, std::move(adapter));
  auto config = observed->Client->Config();
  config->SetValue(Keys::SslOptionProperty(), std::move(option));
  observed->Client->Setup(config);
  return observed;
}

/// A service that records the failures of its handshakes.
class HandshakeWatchingService : public TcpService {
 public:
  std::shared_ptr<Journal> Failures = std::make_shared<Journal>();

 protected:
  // Turns the failure into its message text, which tests then wait for in Failures. The base
  // method is not called. Failed handshakes raise no Connected event, so this is how a test learns
  // that one has ended.
  void OnAuthenticatingError(const std::exception_ptr& error) override {
    Failures->Add(ExceptionMessage(error));
  }
};

/// A running service on a loopback address of one family at a port the system chose, with a
/// journal of its connection events ("connected 1 客户端成功连接", ...).
struct ServiceHost {
  /// `events` is the journal to write to, for plugins that write to the same one.
  explicit ServiceHost(bool ipv6 = false, const std::function<void(CorvaneConfig&)>& configure = {},
                       std::shared_ptr<TcpService> service = nullptr,
                       std::shared_ptr<Journal> events = nullptr)
      : Ipv6(ipv6),
        Events(events ? std::move(events) : std::make_shared<Journal>()),
        Service(service ? std::move(service) : std::make_shared<TcpService>()) {
    // Registered before Setup, so that the service finds this log in the container and tests can
    // search what it wrote.
    RegisterSingleton<ILog>(*Config->Container(), Log);
    SetListenIPHosts(*Config, {IPHost(ipv6 ? "[::1]:0" : "127.0.0.1:0")});
    // Runs after the log and the listen address are in place, so a test can replace either, and
    // before Setup, so its settings are there when the service reads the configuration.
    if (configure) configure(*Config);
    // The handlers capture the shared journal and not `this`, so one that still runs while the
    // host is being destroyed has a live object to write to. They are added before Start, so the
    // first connection cannot slip past them.
    Service->Connecting().Add(
        [events = Events](SocketClient&, OperationEventArgs& e) { events->Add("connecting " + e.ID); });
    Service->Connected().Add([events = Events](SocketClient& client, MsgEventArgs& e) {
      events->Add("connected " + client.ID() + " " + e.Message);
    });
    Service->Received().Add([events = Events](SocketClient& client, ByteBlock* block, IRequestInfo*) {
      events->Add("received " + client.ID() + " " + Body(block));
    });
    Service->Disconnecting().Add([events = Events](SocketClient& client, DisconnectEventArgs& e) {
      events->Add("disconnecting " + client.ID() + " " + Describe(e));
    });
    Service->Disconnected().Add([events = Events](SocketClient& client, DisconnectEventArgs& e) {
      events->Add("disconnected " + client.ID() + " " + Describe(e));
    });
    Service->Setup(Config);
    Service->Start();
  }
  ~ServiceHost() { Service->Dispose(); }

  // Read from the live listener because the configuration asks for port 0. Stop empties
  // Monitors(), and at(0) then throws, so a test that needs the port after a Stop has to fetch it
  // beforehand.
  int Port() const { return Service->Monitors().at(0).EndPoint().Port; }
  // The brackets keep the colons of the IPv6 address apart from the one before the port, as in
  // "[::1]:5000".
  std::string Host() const { return std::string(Ipv6 ? "[::1]:" : "127.0.0.1:") + std::to_string(Port()); }
  UniqueFd Connect() const { return ConnectRaw(Ipv6, Port()); }
  /// The registered connection of this ID, once it is there.
  /// The connection of this ID once it is online: a connection is registered before its
  /// connected step, so a test that closes it at once would find it not yet online.
  std::shared_ptr<SocketClient> Client(const std::string& id) const {
    // The outcome of the wait is not passed on, so callers assert the returned pointer before they
    // use it.
    std::shared_ptr<SocketClient> client;
    EventuallyTrue([&] { return Service->TryGetSocketClient(id, client) && client->Online(); });
    return client;
  }

  bool Ipv6;
  std::shared_ptr<CorvaneConfig> Config = std::make_shared<CorvaneConfig>();
  std::shared_ptr<Testing::RecordingLog> Log = std::make_shared<Testing::RecordingLog>();
  std::shared_ptr<Journal> Events;
  std::shared_ptr<TcpService> Service;
};

// As for a client: the accepted connections' kernel buffers are the kernel's unless the service's
// configuration sets "BufferLength".
TEST(TcpServiceTest, TheKernelSizesAcceptedBuffersUnlessBufferLengthIsSet) {
  // Linux reports twice the size asked for; the kernel itself starts smaller and grows from there.
  constexpr int kDefaultBufferLength = 65536;
  // Runs once with no length and once with 40000, for which the kernel should report 80000.
  // Without a length the kernel's own size is not known here, so the test can only rule out
  // 131072, twice the default.
  for (std::optional<int32_t> length : {std::optional<int32_t>(), std::optional<int32_t>(40000)}) {
    SCOPED_TRACE(length.value_or(0));
    ServiceHost host(false, [&](CorvaneConfig& config) {
      if (length) SetBufferLength(config, *length);
    });
    UniqueFd peer = host.Connect();
    ASSERT_TRUE(host.Client("1"));
    // The peer and the accepted connection live in the same process, so the service's descriptor
    // is looked up by both ports: the one listened on and the one the peer dialled from.
    int accepted = ConnectedSocket(host.Port(), SocketPort(peer.Get()));
    ASSERT_GE(accepted, 0);
    if (length)
      EXPECT_EQ(SendBufferOf(accepted), 2 * *length);
    else
      EXPECT_NE(SendBufferOf(accepted), 2 * kDefaultBufferLength) << "not fixed at the default length";
  }
}

/// Records the start and stop events of a service.
struct StateWatch : TcpServicePlugin {
  // States are written as numbers. The tests expect 1 after a start that worked, 2 after one that
  // failed, 3 after Stop and 4 after Dispose. A successful start has an empty message, so its line
  // is "started 1 " with the space at the end.
  std::shared_ptr<Journal> Seen = std::make_shared<Journal>();
  void OnStarted(TcpService&, ServiceStateEventArgs& e) override {
    Seen->Add("started " + std::to_string(static_cast<int>(e.ServerState())) + " " + e.Message);
  }
  void OnStoped(TcpService&, ServiceStateEventArgs& e) override {
    Seen->Add("stopped " + std::to_string(static_cast<int>(e.ServerState())));
  }
};

/// Records what the plugins of a connection see; may answer "OnDisconnected".
struct ConnectionWatch : TcpPluginBase<SocketClient> {
  // Starts as null and is used without a check. It has to be set before the service's Setup, which
  // already raises the loading and loaded events.
  std::shared_ptr<Journal> Seen;
  // Atomic because the test sets it on its own thread while a connection's break may read it on
  // another.
  std::atomic<bool> HandleDisconnected{false};

  void OnLoadingConfig(IPluginObject&, ConfigEventArgs&) override { Seen->Add("loading"); }
  void OnLoadedConfig(IPluginObject&, ConfigEventArgs&) override { Seen->Add("loaded"); }
  void OnConnecting(SocketClient&, OperationEventArgs& e) override { Seen->Add("plugin connecting " + e.ID); }
  void OnConnected(SocketClient& client, CorvaneEventArgs&) override {
    Seen->Add("plugin connected " + client.ID());
  }
  void OnReceivedData(SocketClient&, ReceivedDataEventArgs& e) override {
    Seen->Add("plugin received " + Body(e.ByteBlock));
  }
  void OnIDChanged(SocketClient&, CorvaneEventArgs& e) override {
    // OnIDChanged is declared with the base argument type, and the old and new IDs exist only in
    // the derived one. The cast is unchecked, so it relies on this event being raised with
    // IDChangedEventArgs.
    auto& renamed = static_cast<IDChangedEventArgs&>(e);
    Seen->Add("plugin renamed " + renamed.OldID + " " + renamed.NewID);
  }
  void OnDisconnecting(SocketClient& client, DisconnectEventArgs& e) override {
    Seen->Add("plugin disconnecting " + client.ID() + " " + Describe(e));
  }
  void OnDisconnected(SocketClient& client, DisconnectEventArgs& e) override {
    Seen->Add("plugin disconnected " + client.ID() + " " + Describe(e));
    // Marking the event as handled ends its path here: neither the connection's nor the service's
    // handlers see it afterwards. The line is recorded first, so the journal shows the plugin's
    // turn in both cases.
    e.Handled = HandleDisconnected.load();
  }
};

// ---- accepting, events and framing, over both families ----

class TcpServiceFamilyTest : public ::testing::TestWithParam<bool> {};

TEST_P(TcpServiceFamilyTest, RaisesTheConnectionEventsInOrderWithTheirTexts) {
  ServiceHost host(GetParam());
  // Raw sockets are used here so that the test decides exactly when bytes are sent and when the
  // connection ends.
  auto peer = host.Connect();
  auto client = host.Client("1");
  ASSERT_TRUE(client);
  EXPECT_EQ(client->IP(), GetParam() ? "[::1]" : "127.0.0.1");
  EXPECT_EQ(client->ServiceIP(), GetParam() ? "[::1]" : "127.0.0.1");
  EXPECT_EQ(client->ServicePort(), host.Port());
  EXPECT_GT(client->Port(), 0);
  EXPECT_FALSE(client->IsClient());
  EXPECT_EQ(client->Service(), host.Service);
  WriteAll(peer.Get(), Text("hello"));
  ASSERT_TRUE(host.Events->WaitFor("received 1 hello"));
  peer.Reset();
  // Four lines are the whole life of a connection that the peer ends: connecting, connected,
  // received, disconnected. There is no disconnecting line, because that event comes before a
  // close made on the service's side.
  ASSERT_TRUE(host.Events->WaitForCount(4));
  EXPECT_EQ(host.Events->Lines(),
            (std::vector<std::string>{"connecting 1", "connected 1 客户端成功连接", "received 1 hello",
                                      "disconnected 1 远程主机主动断开连接 remote"}));
  EXPECT_TRUE(EventuallyTrue([&] { return host.Service->Count() == 0; }));
  EXPECT_FALSE(client->Online());
  EXPECT_TRUE(EventuallyTrue([&] { return client->DisposedValue(); }));  // once the break has ended
}

TEST_P(TcpServiceFamilyTest, FramesFromManyThreadsArriveWholeAndInOrderBothWays) {
  constexpr int kThreads = 6;
  constexpr int kFrames = 60;
  ServiceHost host(GetParam(), [](CorvaneConfig& config) { SetDataHandlingAdapter(config, FixedHeader()); });
  // This map and receivedCount are plain variables. The handler changes them inside
  // received.Update and the test reads the count inside received.WaitFor, so the Signal guards
  // them.
  std::map<int, int> next;  // per sending thread, the index the service expects
  std::atomic<int> misordered{0};
  Signal received;
  int receivedCount = 0;
  host.Service->Received().Add([&](SocketClient&, ByteBlock* block, IRequestInfo*) {
    std::string text = Body(block);
    // A body looks like "3:20:xxx". std::stoi stops at the first character that is not a digit, so
    // the whole text gives thread 3, and the text after the first colon gives index 20.
    int thread = std::stoi(text);
    int index = std::stoi(text.substr(text.find(':') + 1));
    received.Update([&] {
      // Order is promised per sending thread, not across threads, so each thread has its own
      // counter. A lost, repeated or overtaken frame makes the index differ from the expected one.
      if (index != next[thread]++) ++misordered;
      // After the last colon there may be only 'x'. A piece of another frame's header mixed into
      // this one would show up as a digit or a colon.
      if (text.find_first_not_of('x', text.rfind(':') + 1) != std::string::npos) ++misordered;
      ++receivedCount;
    });
  });
  Observed observed(host.Host(), FixedHeader());
  observed.Client->Connect();
  auto client = host.Client("1");
  ASSERT_TRUE(client);
  auto body = [](int thread, int index) {
    // Indexes 0, 10, 20 and so on give 100000 bytes, and the rest give five times the index, such
    // as 35 for 7. Large frames next to small ones make it likely that one write is split while
    // other threads wait to send.
    size_t size = index % 10 == 0 ? 100000 : static_cast<size_t>(index) * 5;
    return std::to_string(thread) + ":" + std::to_string(index) + ":" + std::string(size, 'x');
  };
  std::vector<std::thread> senders;
  for (int thread = 0; thread < kThreads; ++thread) {
    senders.emplace_back([&, thread] {
      for (int index = 0; index < kFrames; ++index) {
        observed.Client->Send(Text(body(thread, index)));    // client to service
        host.Service->Send("1", Text(body(thread, index)));  // service to client, by ID
      }
    });
  }
  for (auto& sender : senders) sender.join();
  // Joining the senders proves only that the sends returned. The 360 frames (6 threads with 60
  // each) may still be on their way, so each direction is waited for separately.
  ASSERT_TRUE(received.WaitFor([&] { return receivedCount == kThreads * kFrames; }));
  EXPECT_EQ(misordered.load(), 0);
  ASSERT_TRUE(observed.Changed.WaitFor([&] { return observed.Bodies.size() == size_t{kThreads * kFrames}; }));
  std::map<int, int> clientNext;
  // Bodies is filled by the client's receiving side under this mutex, so it is held for the whole
  // comparison.
  std::lock_guard lock(observed.Changed.Mutex());
  for (const auto& text : observed.Bodies) {
    int thread = std::stoi(text);
    ASSERT_EQ(std::stoi(text.substr(text.find(':') + 1)), clientNext[thread]++);
    // The line before has already moved the counter on, so the index of this frame is one less.
    // Rebuilding the body checks its length as well as its content.
    ASSERT_EQ(text, body(thread, clientNext[thread] - 1));
  }
}

INSTANTIATE_TEST_SUITE_P(Families, TcpServiceFamilyTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "IPv6" : "IPv4"; });

TEST(TcpServicePluginTest, PluginsSeeTheServiceAndItsConnectionsBeforeItsOwnEvents) {
  // One journal for the plugins and the service's handlers, to see the order.
  auto journal = std::make_shared<Journal>();
  auto connections = std::make_shared<ConnectionWatch>();
  auto states = std::make_shared<StateWatch>();
  // Set before the host is built, because its constructor runs Setup and thereby the loading
  // events.
  connections->Seen = states->Seen = journal;
  ServiceHost host(
      false,
      [&](CorvaneConfig& config) {
        config.UsePlugin();
        config.PluginsManager()->Add(connections);
        config.PluginsManager()->Add(states);
      },
      nullptr, journal);
  auto peer = host.Connect();
  auto client = host.Client("1");
  ASSERT_TRUE(client);
  WriteAll(peer.Get(), Text("hi"));
  // The received line is waited for before the rename, so that the data is reported under ID 1 and
  // the rename has a fixed place in the list.
  ASSERT_TRUE(host.Events->WaitFor("received 1 hi"));
  client->ResetID("a");
  host.Service->Stop();
  // No wait is needed here: Stop returns after the disconnect handlers of its connections and the
  // stopped event have run. In each pair the plugin's line comes before the service's own.
  EXPECT_EQ(host.Events->Lines(),
            (std::vector<std::string>{
                "loading", "loaded", "started 1 ", "plugin connecting 1", "connecting 1",
                "plugin connected 1", "connected 1 客户端成功连接", "plugin received hi", "received 1 hi",
                "plugin renamed 1 a", "plugin disconnecting a Dispose主动断开 manual",
                "disconnecting a Dispose主动断开 manual", "plugin disconnected a Dispose主动断开 manual",
                "disconnected a Dispose主动断开 manual", "stopped 3"}));

  // A plugin that answers the break keeps it from the connection's and the service's handlers.
  connections->HandleDisconnected = true;
  host.Service->Start();
  auto second = host.Connect();
  // Numbering goes on after the restart, and renaming "1" to "a" did not give the number back, so
  // this connection is "2".
  auto secondClient = host.Client("2");
  ASSERT_TRUE(secondClient);
  second.Reset();
  // No line from the service is expected, so there is none to wait for. The disposed flag shows
  // that the break has run to its end, which makes the zero count below meaningful.
  ASSERT_TRUE(EventuallyTrue([&] { return secondClient->DisposedValue(); }));
  EXPECT_EQ(host.Events->Count("plugin disconnected 2 远程主机主动断开连接 remote"), 1u);
  EXPECT_EQ(host.Events->Count("disconnected 2"), 0u);
}

// ---- IDs, refusals and renames ----

TEST(TcpServiceTest, IdsCountUpOverTheServiceLifeAndStopDisposesEveryConnection) {
  ServiceHost host;
  std::vector<UniqueFd> peers;
  for (int index = 0; index < 3; ++index) {
    peers.push_back(host.Connect());
    // Waiting for each connection before dialling the next ties IDs 1 to 3 to the order in which
    // the peers were made.
    ASSERT_TRUE(host.Events->WaitFor("connected " + std::to_string(index + 1) + " 客户端成功连接"));
  }
  auto ids = host.Service->GetIDs();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3"}));
  host.Events->Clear();
  host.Service->Stop();
  EXPECT_EQ(host.Service->ServerState(), ServerState::Stopped);
  EXPECT_EQ(host.Service->Count(), 0u);
  EXPECT_TRUE(host.Service->Monitors().empty());
  // Stop breaks the connections the same way as a Dispose on each would, with the same text and
  // with one disconnecting and one disconnected event per connection.
  for (const char* id : {"1", "2", "3"}) {
    EXPECT_EQ(host.Events->Count(std::string("disconnecting ") + id + " Dispose主动断开 manual"), 1u) << id;
    EXPECT_EQ(host.Events->Count(std::string("disconnected ") + id + " Dispose主动断开 manual"), 1u) << id;
  }
  for (auto& peer : peers) EXPECT_TRUE(PeerEnds(peer.Get()));
  host.Service->Start();
  auto another = host.Connect();
  EXPECT_TRUE(host.Events->WaitFor("connected 4 客户端成功连接"));
}

TEST(TcpServiceTest, ConnectingHandlersRefuseOrNameAConnectionBeforeItIsRegistered) {
  struct Case {
    const char* Name;
    std::function<void(OperationEventArgs&)> Handler;
    const char* RegisteredAs;  // null: refused
    const char* Failure;       // the failure logged with "接收新连接错误", if any
  };
  // "taken" asks for the ID that the first connection of each round holds. The last three cases
  // differ from a plain refusal in that they are errors and leave a log entry with the text given
  // here.
  const Case cases[] = {
      {"refused", [](OperationEventArgs& e) { e.IsPermitOperation = false; }, nullptr, nullptr},
      {"renamed", [](OperationEventArgs& e) { e.ID = "alice"; }, "alice", nullptr},
      {"taken", [](OperationEventArgs& e) { e.ID = "holder"; }, nullptr, "ID=holder重复"},
      {"empty", [](OperationEventArgs& e) { e.ID.clear(); }, nullptr, "连接的ID不能为空。"},
      {"throwing", [](OperationEventArgs&) { throw InvalidOperationException("no"); }, nullptr, "no"},
  };
  for (const auto& testCase : cases) {
    ServiceHost host;
    host.Service->Connecting().Add([&](SocketClient&, OperationEventArgs& e) {
      // Only the first connection arrives as "1". The peer dialled later arrives as "2", so this
      // handler leaves it alone.
      if (e.ID == "1") e.ID = "holder";  // the first connection holds an ID the cases reuse
    });
    auto holder = host.Connect();
    ASSERT_TRUE(host.Events->WaitFor("connected holder 客户端成功连接"));
    // Added once the holder is connected, so that the case's handler acts on the second connection
    // alone.
    host.Service->Connecting().Add([&](SocketClient&, OperationEventArgs& e) { testCase.Handler(e); });
    auto peer = host.Connect();
    if (testCase.RegisteredAs) {
      EXPECT_TRUE(
          host.Events->WaitFor(std::string("connected ") + testCase.RegisteredAs + " 客户端成功连接"));
      EXPECT_TRUE(host.Service->SocketClientExist(testCase.RegisteredAs));
      continue;
    }
    EXPECT_TRUE(PeerEnds(peer.Get())) << testCase.Name;
    if (testCase.Failure) {
      EXPECT_TRUE(EventuallyTrue([&] {
        return host.Log->Has(LogType::Error, "接收新连接错误", testCase.Failure);
      })) << testCase.Name;
    } else {
      // A handler that says no through IsPermitOperation has made a decision, not an error, so the
      // log stays empty.
      EXPECT_TRUE(host.Log->Lines().empty()) << testCase.Name;
    }
    EXPECT_EQ(host.Service->GetIDs(), std::vector<std::string>{"holder"}) << testCase.Name;
    EXPECT_EQ(host.Events->Count("connected "), 1u) << testCase.Name;
    // The prefix covers both disconnect events. A connection turned away before it was registered
    // was never announced, so its end is not announced either.
    EXPECT_EQ(host.Events->Count("disconnect"), 0u) << testCase.Name;
  }
}

TEST(TcpServiceTest, RenamesInOneStepAndReportsEveryRefusal) {
  ServiceHost host;
  auto first = host.Connect();
  auto one = host.Client("1");
  auto second = host.Connect();
  ASSERT_TRUE(one && host.Client("2"));
  host.Service->ResetID("1", "1");  // equal IDs change nothing
  try {
    host.Service->ResetID("", "x");
    ADD_FAILURE() << "renamed an empty ID";
  } catch (const ArgumentException& error) {
    EXPECT_EQ(error.ParamName(), "oldID");
    EXPECT_STREQ(error.what(), "“oldID”不能为 null 或空。");
  }
  try {
    host.Service->ResetID("9", "x");
    ADD_FAILURE() << "renamed a missing ID";
  } catch (const ClientNotFindException& error) {
    EXPECT_STREQ(error.what(), "没有找到ID为9的客户端。");
  }
  try {
    // Here the rename goes through the connection instead of the service. It fails as a whole: the
    // ID checked below is still "1", and the entry of connection 2 is untouched.
    one->ResetID("2");
    ADD_FAILURE() << "took an ID in use";
  } catch (const CorvaneException& error) {
    EXPECT_STREQ(error.what(), "ID重复");
  }
  EXPECT_EQ(one->ID(), "1");
  host.Service->ResetID("1", "renamed");
  EXPECT_EQ(one->ID(), "renamed");
  EXPECT_FALSE(host.Service->SocketClientExist("1"));
  EXPECT_EQ(host.Service->SocketClients()["renamed"].get(), static_cast<ISocketClient*>(one.get()));
  // The old ID is gone at once, so a send to it fails like a send to any unknown ID. The same peer
  // is then reached under its new name.
  EXPECT_THROW(host.Service->Send("1", Text("x")), ClientNotFindException);
  host.Service->Send("renamed", Text("to you"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ReadExactly(first.Get(), 6).data()), 6), "to you");
}

TEST(TcpServiceTest, RenamesRacingABreakNeverLeaveADeadOrForeignEntry) {
  ServiceHost host;
  for (int round = 0; round < 30; ++round) {
    auto peer = host.Connect();
    ASSERT_TRUE(EventuallyTrue([&] { return host.Service->Count() == 1; }));
    // Count() was just seen to be 1, so this entry is the peer that will be reset. The other
    // connection is dialled only after it has been picked.
    auto client = host.Service->GetClients().at(0);
    auto other = host.Connect();
    ASSERT_TRUE(EventuallyTrue([&] { return host.Service->Count() == 2; }));
    std::thread renamer([&] {
      for (int index = 0; index < 50; ++index) {
        try {
          // The round is part of the name, as in "r3-17", so no rename can collide with an ID from
          // an earlier round and the one expected failure is the missing entry. The exception is
          // caught inside the thread because one that left it would end the process.
          client->ResetID("r" + std::to_string(round) + "-" + std::to_string(index));
        } catch (const CorvaneException&) {
          // gone from the table: the break won
        }
      }
    });
    Reset(peer);
    renamer.join();
    // Only the other connection stays, under its own ID.
    ASSERT_TRUE(EventuallyTrue([&] { return host.Service->Count() == 1; })) << round;
    auto remaining = host.Service->GetClients();
    ASSERT_EQ(remaining.size(), 1u);
    EXPECT_NE(remaining[0], client);
    EXPECT_TRUE(remaining[0]->Online());
    // Each round has to start from an empty table, since the next one takes the first entry as its
    // own.
    remaining[0]->Dispose();
    ASSERT_TRUE(EventuallyTrue([&] { return host.Service->Count() == 0; }));
  }
}

TEST(TcpServiceTest, MaxCountRefusesWithAWarningUntilASlotFrees) {
  ServiceHost host(false, [](CorvaneConfig& config) { SetMaxCount(config, 1); });
  auto first = host.Connect();
  ASSERT_TRUE(host.Events->WaitFor("connected 1 客户端成功连接"));
  // The dial itself succeeds, because the kernel completes the TCP handshake before the service
  // accepts. The refusal shows as the end of the stream.
  auto refused = host.Connect();
  EXPECT_TRUE(PeerEnds(refused.Get()));
  EXPECT_TRUE(host.Log->Has(LogType::Warning, "连接客户端数量已达到设定最大值"));
  EXPECT_EQ(host.Service->Count(), 1u);
  first.Reset();
  ASSERT_TRUE(host.Events->WaitFor("disconnected 1 远程主机主动断开连接 remote"));
  auto next = host.Connect();
  // The next ID is 2 and not 3: a connection refused for the limit uses up no number.
  EXPECT_TRUE(host.Events->WaitFor("connected 2 客户端成功连接"));
}

// ---- closing, and what handlers may do ----

TEST(TcpServiceTest, CloseCanBeRefusedDisposeCannotAndSendsAfterTheBreakBehave) {
  ServiceHost host;
  bool refuse = true;
  host.Service->Disconnecting().Add([&](SocketClient&, DisconnectEventArgs& e) {
    if (refuse) e.IsPermitOperation = false;
  });
  auto peer = host.Connect();
  auto client = host.Client("1");
  ASSERT_TRUE(client);
  // The event is raised and the handler forbids the close, so the connection stays online and no
  // disconnected event follows.
  client->Close();
  EXPECT_TRUE(client->Online());
  refuse = false;
  client->Close();
  EXPECT_FALSE(client->Online());
  client->Close();  // a second close does nothing
  EXPECT_TRUE(PeerEnds(peer.Get()));
  // Three calls to Close gave two disconnecting events: the refused one and the one that went
  // through. The third found the connection offline and raised nothing, and the break was reported
  // once.
  EXPECT_EQ(host.Events->Count("disconnecting 1 主动调用Close manual"), 2u);
  EXPECT_EQ(host.Events->Count("disconnected 1 主动调用Close manual"), 1u);
  // Late replies to a connection that is gone are dropped quietly, in every framed form.
  client->Send(Text("quietly dropped"));
  std::span<const uint8_t> segments[] = {Text("late"), Text(" reply")};
  client->Send(std::span<const std::span<const uint8_t>>(segments));
  EXPECT_NO_THROW(client->SendAsync(Text("late")).Get());
  EXPECT_NO_THROW(client->SendAsync(std::span<const std::span<const uint8_t>>(segments)).Get());
  try {
    // The unframed send reports the missing connection with an exception, where the framed Send
    // above returns without one.
    client->DefaultSend(Text("raw"));
    ADD_FAILURE() << "sent while offline";
  } catch (const NotConnectedException& error) {
    EXPECT_STREQ(error.what(), "客户端没有连接。");
  }

  // A refused close does not hold back a Dispose.
  refuse = true;
  auto second = host.Connect();
  auto secondClient = host.Client("2");
  ASSERT_TRUE(secondClient);
  secondClient->Dispose();
  EXPECT_FALSE(secondClient->Online());
  EXPECT_TRUE(host.Events->WaitFor("disconnected 2 Dispose主动断开 manual"));
}

/// A connection whose own disconnect handlers fail.
class FailingClient : public SocketClient {
 protected:
  // Uses the texts "c1" and "c2", while the service's handlers in the test below throw "d1" and
  // "d2", so the log shows which of the two layers failed.
  void OnDisconnecting(DisconnectEventArgs&) override { throw CorvaneException("c1"); }
  void OnDisconnected(DisconnectEventArgs&) override { throw CorvaneException("c2"); }
};

TEST(TcpServiceTest, FailingServiceHandlersAreLoggedAndTheCloseStillFinishes) {
  ServiceHost host(false, [](CorvaneConfig& config) {
    // The service creates its connections through the container, so this registration makes
    // accepted connections FailingClient objects. It has to be in place before Setup.
    RegisterTransient<SocketClient, FailingClient>(*config.Container());
  });
  host.Service->Disconnecting().Add(
      [](SocketClient&, DisconnectEventArgs&) { throw CorvaneException("d1"); });
  host.Service->Disconnected().Add([](SocketClient&, DisconnectEventArgs&) { throw CorvaneException("d2"); });
  auto plugin = std::make_shared<Journal>();
  // Records into a journal of its own, so that the single stopped line can be compared without the
  // connection events in between.
  struct StopWatch : TcpServicePlugin {
    std::shared_ptr<Journal> Seen;
    void OnStoped(TcpService&, ServiceStateEventArgs& e) override {
      Seen->Add("stopped " + std::to_string(static_cast<int>(e.ServerState())));
    }
  };
  auto watch = std::make_shared<StopWatch>();
  watch->Seen = plugin;
  host.Config->PluginsManager()->Add(watch);
  host.Config->UsePlugin();
  // The host has already set up and started its service, so Setup is run again with the same
  // configuration after the plugin has been added and plugins switched on.
  host.Service->Setup(host.Config);
  auto first = host.Connect();
  auto second = host.Connect();
  ASSERT_TRUE(EventuallyTrue([&] { return host.Service->Count() == 2; }));
  // Both connections fail in all of their disconnect handlers. Stop still has to empty the table,
  // close the sockets and raise its own event with state 3.
  host.Service->Stop();
  EXPECT_EQ(host.Service->Count(), 0u);
  EXPECT_EQ(plugin->Lines(), std::vector<std::string>{"stopped 3"});
  EXPECT_TRUE(host.Log->Has(LogType::Error, "在事件Disconnecting中发生错误。", "d1"));
  EXPECT_TRUE(host.Log->Has(LogType::Error, "在事件Disconnected中发生错误。", "d2"));
  // The connection's own failing handlers skip nothing of the service's.
  EXPECT_TRUE(host.Log->Has(LogType::Error, "在事件Disconnecting中发生错误。", "c1"));
  EXPECT_TRUE(host.Log->Has(LogType::Error, "在事件Disconnected中发生错误。", "c2"));
  EXPECT_EQ(host.Events->Count("disconnecting "), 2u);
  EXPECT_EQ(host.Events->Count("disconnected "), 2u);
  EXPECT_TRUE(PeerEnds(first.Get()));
  EXPECT_TRUE(PeerEnds(second.Get()));
}

TEST(TcpServiceTest, AThrowingConnectedHandlerBreaksItsConnectionOut) {
  ServiceHost host;
  // The exception's text becomes the message of the break, so the cause can be read in the
  // disconnected event as well as in the log.
  host.Service->Connected().Add([](SocketClient&, MsgEventArgs&) { throw CorvaneException("not today"); });
  auto peer = host.Connect();
  EXPECT_TRUE(PeerEnds(peer.Get()));
  EXPECT_TRUE(host.Events->WaitFor("disconnected 1 not today remote"));
  EXPECT_TRUE(host.Log->Has(LogType::Error, "接收新连接错误", "not today"));
  EXPECT_TRUE(EventuallyTrue([&] { return host.Service->Count() == 0; }));
}

TEST(TcpServiceTest, AHandlerThatSleepsOrEndsItsOwnConnectionDisturbsNoOther) {
  ServiceHost host;
  host.Service->Received().Add([](SocketClient& client, ByteBlock* block, IRequestInfo*) {
    std::string body = Body(block);
    if (body == "sleep") std::this_thread::sleep_for(1500ms);
    if (body == "close") client.Close();
    if (body == "dispose") client.Dispose();
    if (body.rfind("echo", 0) == 0) client.Send(block->Span());
  });
  // The three peers are dialled one after another, so they get IDs 1, 2 and 3. The lines expected
  // at the end of the test name the closer as 2 and the disposer as 3.
  auto sleeper = host.Connect();
  auto closer = host.Connect();
  auto disposer = host.Connect();
  ASSERT_TRUE(EventuallyTrue([&] { return host.Service->Count() == 3; }));
  WriteAll(sleeper.Get(), Text("sleep"));
  WriteAll(closer.Get(), Text("close"));
  WriteAll(disposer.Get(), Text("dispose"));
  EXPECT_TRUE(PeerEnds(closer.Get()));
  EXPECT_TRUE(PeerEnds(disposer.Get()));
  // More connections than loops, so that some share the sleeper's loop.
  std::vector<UniqueFd> others;
  for (size_t index = 0; index < detail::IoLoops::Default().Count() + 1; ++index)
    others.push_back(host.Connect());
  auto start = std::chrono::steady_clock::now();
  for (auto& other : others) {
    WriteAll(other.Get(), Text("echo!"));
    EXPECT_EQ(ReadExactly(other.Get(), 5).size(), 5u);
  }
  // The bound lies below the handler's 1500 ms sleep. An echo that had to wait for the sleeper on
  // a shared loop could exceed it, while one that runs independently takes a small part of it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
  EXPECT_TRUE(host.Events->WaitFor("disconnected 2 主动调用Close manual"));
  EXPECT_TRUE(host.Events->WaitFor("disconnected 3 Dispose主动断开 manual"));
}

TEST(TcpServiceTest, DisconnectHandlersMayClearOrStopTheServiceFromSeveralConnectionsAtOnce) {
  constexpr int kPeers = 4;
  ServiceHost host;
  // Handlers read this on other threads to choose between Clear in even rounds and Stop in odd
  // ones, so it is atomic. It moves on only after the handlers of the round have finished.
  std::atomic<int> round{0};
  std::atomic<int> handled{0};
  host.Service->Disconnected().Add([&](SocketClient&, DisconnectEventArgs&) {
    // Each break disposes the others, which may be breaking on other loops at the same moment.
    if (round.load() % 2 == 0) {
      host.Service->Clear();
    } else {
      host.Service->Stop();
    }
    ++handled;
  });
  for (; round.load() < 10; ++round) {
    std::vector<UniqueFd> peers;
    for (int index = 0; index < kPeers; ++index) peers.push_back(host.Connect());
    ASSERT_TRUE(EventuallyTrue([&] { return host.Service->Count() == kPeers; })) << round.load();
    for (auto& peer : peers) Reset(peer);
    // The total runs over all rounds: 4 after round 0 and 40 after round 9. Testing for equality
    // means a break reported twice would be noticed as well as one that was lost.
    ASSERT_TRUE(EventuallyTrue([&] { return handled.load() == kPeers * (round.load() + 1); }))
        << round.load();
    EXPECT_EQ(host.Service->Count(), 0u);
    host.Service->Start();  // after a Stop from a handler
  }
}

TEST(TcpServiceTest, APeerThatResetsOrSendsRubbishCostsOnlyItsOwnConnection) {
  ServiceHost host(false, [](CorvaneConfig& config) {
    SetDataHandlingAdapter(config, FixedHeader());
    SetMaxPackageSize(config, 1024);
  });
  host.Service->Received().Add(
      [](SocketClient& client, ByteBlock* block, IRequestInfo*) { client.Send(block->Span()); });
  auto resetter = host.Connect();
  auto rubbish = host.Connect();
  auto good = host.Connect();
  // All three are registered before any of them misbehaves, so the counts and IDs below refer to
  // known connections.
  ASSERT_TRUE(EventuallyTrue([&] { return host.Service->Count() == 3; }));
  Reset(resetter);
  // As a frame header these bytes announce a length above the limit of 1024, so the adapter has to
  // reject the data instead of waiting for the rest.
  Bytes noise(4096, 0xFF);  // a length far past MaxPackageSize, then more of the same
  WriteAll(rubbish.Get(), noise);
  for (int index = 0; index < 20; ++index) {
    auto frame = Frame("ping " + std::to_string(index));
    WriteAll(good.Get(), frame);
    EXPECT_EQ(ReadExactly(good.Get(), frame.size()), frame);
  }
  EXPECT_TRUE(host.Events->WaitFor("disconnected 1 远程主机主动断开连接 remote"));
  // Waiting for the error also makes sure the noise has been dealt with before the next frame is
  // written. A good frame that arrived together with the noise might be dropped with it.
  EXPECT_TRUE(EventuallyTrue([&] { return !host.Log->Errors().empty(); }));  // the adapter's complaint
  // The rubbish connection stays open and framed messages work on it again.
  auto frame = Frame("after");
  WriteAll(rubbish.Get(), frame);
  EXPECT_EQ(ReadExactly(rubbish.Get(), frame.size()), frame);
  // The two left are the rubbish connection and the good one; only the reset cost a connection.
  EXPECT_EQ(host.Service->Count(), 2u);
}

// The listener closes when the function returns, so the number was free a moment ago but is not
// reserved. Callers bind it soon afterwards.
int FreePort() {
  Testing::PlainListener probe(false);
  return probe.Port();
}

TEST(TcpServiceLifeTest, StartStopAndDisposeFollowTheStateTable) {
  auto config = std::make_shared<CorvaneConfig>();
  auto watch = std::make_shared<StateWatch>();
  config->PluginsManager()->Add(watch);
  config->UsePlugin();
  auto service = std::make_shared<TcpService>();
  service->Setup(config);
  EXPECT_EQ(service->ServerState(), ServerState::None);
  try {
    service->Start();
    ADD_FAILURE() << "started without listen addresses";
  } catch (const ArgumentNullException& error) {
    EXPECT_STREQ(error.what(), "IPHosts为空，无法绑定");
  }
  EXPECT_EQ(service->ServerState(), ServerState::Exception);

  // A bind failure releases the host bound before it; the next start listens afresh.
  Testing::PlainListener busy(false);
  int free = FreePort();
  // The first address can be bound and the second is held by `busy`, so Start fails halfway with
  // one listener already open.
  SetListenIPHosts(*config, {IPHost("127.0.0.1", free), IPHost("127.0.0.1", busy.Port())});
  EXPECT_THROW(service->Start(), CorvaneException);
  EXPECT_EQ(service->ServerState(), ServerState::Exception);
  Testing::PlainListener rebound(false);  // the system may hand out `free` again; that it binds is the point
  // Setup is not repeated. Start reads the listen addresses from the configuration each time, so a
  // change made between two starts takes effect.
  SetListenIPHosts(*config, {IPHost("127.0.0.1", free)});
  service->Start();
  service->Start();  // running: nothing is raised again
  EXPECT_EQ(service->ServerState(), ServerState::Running);
  auto peer = ConnectRaw(false, free);
  EXPECT_TRUE(EventuallyTrue([&] { return service->Count() == 1; }));
  // Stop frees the port before it returns, also with connections of the last run in TIME_WAIT.
  for (int round = 0; round < 3; ++round) {
    service->Stop();
    service->Start();
    auto again = ConnectRaw(false, free);
    EXPECT_TRUE(EventuallyTrue([&] { return service->Count() == 1; }));
  }
  service->Dispose();
  EXPECT_EQ(service->ServerState(), ServerState::Disposed);
  service->Stop();
  EXPECT_EQ(service->ServerState(), ServerState::Disposed);
  try {
    service->Start();
    ADD_FAILURE() << "a disposed service started";
  } catch (const InvalidOperationException& error) {
    EXPECT_STREQ(error.what(), "无法重新利用已释放对象");
  }
  EXPECT_EQ(service->ServerState(), ServerState::Disposed);
  auto lines = watch->Seen->Lines();
  // Stops the test here if too few lines came, because the checks below index the list directly.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "started 2 IPHosts为空，无法绑定");
  // Compared by its beginning only, since the rest is the text of the failed bind.
  EXPECT_EQ(lines[1].rfind("started 2 ", 0), 0u);
  EXPECT_EQ(lines[2], "started 1 ");
  // The last line comes from Dispose. The Stop and the failed Start made after it raised no
  // further event, or another line would follow.
  EXPECT_EQ(lines.back(), "stopped 4");
  // One start after the failures and three in the loop make four. The second Start on the running
  // service added none, and the loop's three stops account for the three "stopped 3" lines.
  EXPECT_EQ(watch->Seen->Count("started 1"), 4u);
  EXPECT_EQ(watch->Seen->Count("stopped 3"), 3u);
}

TEST(TcpServiceLifeTest, ListensOnBothFamiliesAtOnePort) {
  // Without IPV6_V6ONLY the IPv6 wildcard would take the IPv4 port too, and the second bind fail.
  int port = FreePort();
  auto config = std::make_shared<CorvaneConfig>();
  SetListenIPHosts(*config, {IPHost("0.0.0.0", port), IPHost("[::]", port)});
  auto service = std::make_shared<TcpService>();
  service->Setup(config);
  service->Start();
  EXPECT_EQ(service->Monitors().size(), 2u);
  auto v4 = ConnectRaw(false, port);
  auto v6 = ConnectRaw(true, port);
  ASSERT_TRUE(EventuallyTrue([&] { return service->Count() == 2; }));
  std::vector<std::string> ips;
  for (const auto& client : service->GetClients()) ips.push_back(client->IP());
  std::sort(ips.begin(), ips.end());
  // '1' sorts before '[', so the IPv4 address comes first. Had the IPv6 listener taken the IPv4
  // peer, its address would not read as plain 127.0.0.1.
  EXPECT_EQ(ips, (std::vector<std::string>{"127.0.0.1", "[::1]"}));
  service->Dispose();
}

TEST(TcpServiceLifeTest, TlsFollowsTheCurrentConfigurationAndAClientOptionIsRefused) {
  auto service = std::make_shared<TcpService>();
  auto config = std::make_shared<CorvaneConfig>();
  config->SetValue(Keys::SslOptionProperty(), ServiceTls());
  service->Setup(config);
  EXPECT_TRUE(service->UseSsl());
  // A configuration without the option switches TLS off again, so nothing of the earlier Setup is
  // kept.
  service->Setup(std::make_shared<CorvaneConfig>());
  EXPECT_FALSE(service->UseSsl());
  auto wrong = std::make_shared<CorvaneConfig>();
  // Compiles because both options share the base SslOption, so the wrong kind can be noticed only
  // at run time, when Setup looks at it.
  wrong->SetValue(Keys::SslOptionProperty(), ClientTls());
  EXPECT_THROW(service->Setup(wrong), ArgumentException);
}

TEST(TcpServiceLifeTest, BuildWithTcpServiceStartsTheContainersService) {
  auto config = std::make_shared<CorvaneConfig>();
  SetListenIPHosts(*config, {IPHost("127.0.0.1:0")});
  auto service = BuildWithTcpService(config);
  EXPECT_EQ(service->ServerState(), ServerState::Running);
  // No name is configured here, so this is the default.
  EXPECT_EQ(service->ServerName(), "CorvaneServer");
  auto peer = ConnectRaw(false, service->Monitors().at(0).EndPoint().Port);
  EXPECT_TRUE(EventuallyTrue([&] { return service->Count() == 1; }));
  service->Dispose();
  EXPECT_TRUE(PeerEnds(peer.Get()));
}

TEST(TcpServiceLifeTest, ConnectionsAcceptedWhileStoppingAreClosedAndNoDescriptorStays) {
  ServiceHost host;
  int port = host.Port();
  std::atomic<bool> done{false};
  std::vector<std::thread> dialers;
  for (int thread = 0; thread < 4; ++thread) {
    dialers.emplace_back([&] {
      // Each pass begins a connection and drops it about a millisecond later, when `fd` leaves its
      // scope. StartConnect is used because a plain connect may fail while nothing is listening.
      while (!done.load()) {
        auto fd = Testing::StartConnect(port);
        std::this_thread::sleep_for(1ms);
      }
    });
  }
  for (int round = 0; round < 20; ++round) {
    host.Service->Stop();
    host.Service->Start();
    std::this_thread::sleep_for(5ms);
  }
  host.Service->Stop();
  // Set after the last Stop so that dialling goes on while it runs. The threads are joined before
  // descriptors are counted, since the dialers' own sockets belong to this process too.
  done = true;
  for (auto& dialer : dialers) dialer.join();
  // A break that a peer's close began on a loop may still be removing its entry.
  EXPECT_TRUE(EventuallyTrue([&] { return host.Service->Count() == 0; }));
  EXPECT_TRUE(EventuallyTrue([&] { return Testing::OpenSocketsWithPort(port) == 0; }))
      << Testing::OpenSocketsWithPort(port) << " still open";
  // Every connection that was announced must also have been reported as ended, however its accept
  // fell against a Stop.
  EXPECT_EQ(host.Events->Count("connected "), host.Events->Count("disconnected "));
}

// ---- races ----

TEST(TcpServiceRaceTest, ConnectSendCloseAndDisposeRaceCleanly) {
  ServiceHost host(false, [](CorvaneConfig& config) { SetDataHandlingAdapter(config, FixedHeader()); });
  host.Service->Received().Add([](SocketClient& client, ByteBlock* block, IRequestInfo*) {
    try {
      client.Send(block->Span());
    } catch (const CorvaneException&) {
      // the connection is closing
    }
  });
  for (int round = 0; round < 15; ++round) {
    std::vector<std::unique_ptr<Observed>> clients;
    for (int index = 0; index < 4; ++index) {
      clients.push_back(std::make_unique<Observed>(host.Host(), FixedHeader()));
      clients.back()->Client->Connect();
    }
    ASSERT_TRUE(EventuallyTrue([&] { return host.Service->Count() == clients.size(); }));
    // A snapshot taken while all four connections are up. The threads go on using these IDs after
    // the connections are gone, which is meant to hit the missing-ID path.
    auto ids = host.Service->GetIDs();
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 6; ++thread) {
      threads.emplace_back([&, thread] {
        Bytes bytes(200, static_cast<uint8_t>(thread));
        for (int index = 0; index < 20; ++index) {
          try {
            // Spreads the threads over the four clients. At index 8, for instance, thread 0 uses
            // client 0, which is the one it then disposes.
            auto& client = *clients[static_cast<size_t>((thread + index) % 4)]->Client;
            client.Send(bytes);
            host.Service->Send(ids[static_cast<size_t>(index % 4)], bytes);
            // The steps below end connections from each side in turn: a client's Dispose, a Close
            // and a Dispose of accepted connections, then a Clear of the whole service. They share
            // one try block with the sends, so a send that fails skips the closing step of that
            // pass, and which of them run varies from round to round.
            if (thread == 0 && index == 8) client.Dispose();
            std::shared_ptr<SocketClient> accepted;
            if (thread == 1 && index == 10 && host.Service->TryGetSocketClient(ids[1], accepted))
              accepted->Close();
            if (thread == 2 && index == 12 && host.Service->TryGetSocketClient(ids[2], accepted))
              accepted->Dispose();
            if (thread == 3 && index == 15) host.Service->Clear();
          } catch (const CorvaneException&) {
            // sends fail once their connection is gone
          }
        }
      });
    }
    for (auto& thread : threads) thread.join();
    // Ends whatever survived the threads, so that each round starts with an empty service.
    host.Service->Clear();
    clients.clear();
    EXPECT_TRUE(EventuallyTrue([&] { return host.Service->Count() == 0; }));
  }
  EXPECT_EQ(host.Events->Count("connected "), host.Events->Count("disconnected "));
  EXPECT_TRUE(EventuallyTrue([&] { return Testing::OpenSocketsWithPort(host.Port()) == 0; }))
      << Testing::OpenSocketsWithPort(host.Port()) << " still open";
}

// ---- TLS ----

TEST(TcpServiceTlsTest, HandshakesBeforeTheConnectionIsAnnouncedAndExchangesFrames) {
  ServiceHost host(false, [](CorvaneConfig& config) {
    config.SetValue(Keys::SslOptionProperty(), ServiceTls());
    SetDataHandlingAdapter(config, FixedHeader());
  });
  EXPECT_TRUE(host.Service->UseSsl());
  std::atomic<bool> secureAtConnected{false};
  host.Service->Connected().Add([&](SocketClient& client, MsgEventArgs&) {
    secureAtConnected = client.UseSsl();
    // Sent from within the Connected handler, before the client has sent anything, so it is the
    // first body the client receives.
    client.Send(Text("welcome"));  // goes out encrypted, to a verified peer
  });
  host.Service->Received().Add(
      [](SocketClient& client, ByteBlock* block, IRequestInfo*) { client.Send(block->Span()); });
  auto observed = TlsClient(host.Host(), ClientTls(), FixedHeader());
  observed->Client->Connect();
  ASSERT_TRUE(observed->Changed.WaitFor([&] { return observed->Bodies.size() == 1; }));
  EXPECT_TRUE(secureAtConnected.load());
  // More than one TLS record can hold (16384 bytes of plain text), so the frame has to be put
  // together again from several records.
  std::string big(100000, 'q');
  observed->Client->Send(Text(big));
  ASSERT_TRUE(observed->Changed.WaitFor([&] { return observed->Bodies.size() == 2; }));
  EXPECT_EQ(observed->Bodies[0], "welcome");
  EXPECT_EQ(observed->Bodies[1], big);
  observed->Client->Close();
  // The orderly end of a TLS session has its own text, different from the one used when a plain
  // peer closes its socket.
  EXPECT_TRUE(host.Events->WaitFor("disconnected 1 远程终端主动关闭 remote"));
}

TEST(TcpServiceTlsTest, ARequiredClientCertificateThatIsMissingIsRefused) {
  // Created here instead of by the host, so that the test can reach Failures, which the base type
  // does not have.
  auto service = std::make_shared<HandshakeWatchingService>();
  ServiceHost host(
      false, [](CorvaneConfig& config) { config.SetValue(Keys::SslOptionProperty(), ServiceTls(true)); },
      service);
  auto without = TlsClient(host.Host(), ClientTls());
  try {
    without->Client->Connect();
    // TLS 1.3 finishes the client's side first; the refusal then ends the connection.
    EXPECT_TRUE(without->Changed.WaitFor([&] { return without->Disconnects.size() == 1; }));
  } catch (const CorvaneException&) {
    // refused within the handshake
  }
  // The client may learn of the refusal before the service has recorded it, so the record is
  // waited for before the counts are checked.
  ASSERT_TRUE(service->Failures->WaitForCount(1));
  EXPECT_EQ(host.Service->Count(), 0u);
  EXPECT_EQ(host.Events->Count("connected "), 0u);

  auto with = TlsClient(host.Host(), ClientTls({TestPki::Get().Client}));
  with->Client->Connect();
  // The failed handshake used up ID 1, unlike a refusal for the limit, which takes no number.
  EXPECT_TRUE(host.Events->WaitFor("connected 2 客户端成功连接"));
  EXPECT_EQ(service->Failures->Lines().size(), 1u);
}

TEST(TcpServiceTlsTest, ASilentPeerNeitherBlocksTheListenerNorKeepsItsSlot) {
  auto service = std::make_shared<HandshakeWatchingService>();
  // Long enough that the silent peer still holds its slot after a whole handshake of another
  // client on a loaded machine under a sanitizer.
  service->SetHandshakeTimeout(1500ms);
  ServiceHost host(
      false,
      [](CorvaneConfig& config) {
        config.SetValue(Keys::SslOptionProperty(), ServiceTls());
        SetMaxCount(config, 2);
      },
      service);
  auto silent = host.Connect();  // says nothing: its handshake waits, counting toward MaxCount
  auto observed = TlsClient(host.Host(), ClientTls());
  observed->Client->Connect();
  // The second connection gets through while the first still waits in its handshake, which shows
  // that accepting does not wait for handshakes. The silent one holds ID 1.
  EXPECT_TRUE(host.Events->WaitFor("connected 2 客户端成功连接"));
  auto refused = host.Connect();  // two held, one of them pending: no room
  EXPECT_TRUE(PeerEnds(refused.Get()));
  EXPECT_TRUE(host.Log->Has(LogType::Warning, "连接客户端数量已达到设定最大值"));
  // PeerEnds gives up after kWait, so kWait has to be longer than the handshake timeout set above.
  EXPECT_TRUE(PeerEnds(silent.Get()));  // its deadline passed
  ASSERT_TRUE(service->Failures->WaitFor("操作超时"));
  auto next = TlsClient(host.Host(), ClientTls());
  next->Client->Connect();
  // ID 3 shows that the refused connection took no number, and being admitted shows that the
  // failed handshake gave its slot back.
  EXPECT_TRUE(host.Events->WaitFor("connected 3 客户端成功连接"));
}

TEST(TcpServiceTlsTest, ServesTheOpensslClient) {
  // Declared first so that it is destroyed last: the child process reads these files, and both it
  // and the host are gone before them.
  Testing::PkiFiles files;
  ServiceHost host(
      false, [](CorvaneConfig& config) { config.SetValue(Keys::SslOptionProperty(), ServiceTls(true)); });
  host.Service->Received().Add([](SocketClient& client, ByteBlock* block, IRequestInfo*) {
    if (Body(block).find("ping") != std::string::npos) client.Send(Text("pong\n"));
  });
  Testing::ChildProcess client({"openssl", "s_client", "-connect", host.Host(), "-CAfile", files.Ca,
                                "-verify_return_error", "-verify_hostname", "localhost", "-cert",
                                files.Client, "-key", files.ClientKey, "-quiet", "-no_ign_eof"},
                               files.Errors);
  // Keeps the input back until the service has finished the handshake and checked the client's
  // certificate.
  ASSERT_TRUE(host.Events->WaitFor("connected 1 客户端成功连接"));
  client.WriteInput("ping\n");
  EXPECT_EQ(client.ReadLineWith("pong", std::chrono::milliseconds(kWait)), "pong\n");
  client.CloseInput();
  EXPECT_TRUE(host.Events->WaitFor("disconnected 1 远程终端主动关闭 remote"));
}

// ---- the stream of ReceiveType None ----

class TcpServiceStreamTest : public ::testing::TestWithParam<bool> {};

TEST_P(TcpServiceStreamTest, AnAcceptedConnectionIsReadByItsOwner) {
  const bool tls = GetParam();
  ServiceHost host(false, [&](CorvaneConfig& config) {
    // With this type the service reads nothing itself and raises no received events. The owner of
    // the connection takes the bytes from GetStream().
    SetReceiveType(config, ReceiveType::None);
    if (tls) config.SetValue(Keys::SslOptionProperty(), ServiceTls());
  });
  auto observed = tls ? TlsClient(host.Host(), ClientTls()) : std::make_unique<Observed>(host.Host());
  observed->Client->Connect();
  auto connection = host.Client("1");
  ASSERT_TRUE(connection);
  auto stream = connection->GetStream();
  EXPECT_EQ(connection->GetStream(), stream);  // kept

  observed->Client->Send(Text("hello"));
  EXPECT_EQ(Testing::ReadText(*stream, 5), "hello");
  // The stream's Write and the direct DefaultSend go out on the same connection in call order. The
  // client may get them in one piece or in several, so the joined text is compared.
  stream->Write(Text("stream,"));
  DefaultSend(*connection, "raw");
  EXPECT_TRUE(observed->Changed.WaitFor([&] { return observed->JoinedLocked() == "stream,raw"; }));
  EXPECT_EQ(host.Events->Count("received "), 0u) << "a receive loop read the stream";

  // A read that waits on another thread wakes at the close with the end of the stream.
  auto reading = RunOnPool([stream] {
    uint8_t byte = 0;
    return stream->Read(std::span(&byte, 1));
  });
  // Nothing has been sent, so the read must still be waiting after 50 ms. This gives it time to
  // block before the close that is meant to wake it.
  EXPECT_FALSE(reading.WaitFor(50ms));
  connection->Close();
  // Zero bytes is the usual sign for the end of a stream: the waiting read ends normally and does
  // not throw. A new GetStream, by contrast, is refused.
  EXPECT_EQ(reading.Get(), 0);
  EXPECT_THROW(connection->GetStream(), NotConnectedException);
  EXPECT_TRUE(host.Events->WaitFor("disconnected 1 主动调用Close manual"));
  EXPECT_TRUE(observed->Changed.WaitFor([&] { return observed->Disconnects.size() == 1; }));
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, TcpServiceStreamTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tls" : "Plain"; });

}  // namespace
}  // namespace Corvane
