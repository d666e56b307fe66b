/*
 * Runs UdpSession over real loopback sockets and checks delivery, state changes, logged errors and
 * released descriptors. A Peer bundles a session with its configuration, log and Inbox: the
 * session's receive event fills the Inbox, and the test thread blocks on it until an expected
 * number of messages is there. Peer's constructor performs Setup but not Start, so a test can
 * still change the configuration, add handlers or occupy the port before it starts the session.
 * The closing brace of a scope matters in the descriptor tests, because a Peer disposes its
 * session on destruction and the count is taken afterwards.
 */
#include <corvane/sockets/udp/UdpSession.h>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include <gtest/gtest.h>

#include <corvane/core/container/ContainerExtension.h>
#include <corvane/sockets/adapters/NormalUdpDataHandlingAdapter.h>
#include <corvane/sockets/adapters/UdpPackageAdapter.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/internal/IoLoop.h>
#include <corvane/sockets/plugins/ServicePlugin.h>

#include <corvane/sockets/udp/UdpEndPoints.h>

#include "AdapterTestSupport.h"
#include "support/FreePorts.h"

namespace Corvane {
namespace {

using namespace std::chrono_literals;
// An upper bound, not a delay: the waits return as soon as their condition holds, so the full five
// seconds pass only when something expected does not arrive.
constexpr auto kWait = 5s;

// Name becomes part of generated test names, so it must stay alphanumeric. Domain has to match
// Address, since one test opens a socket of that domain and binds it to this address.
struct Family {
  const char* Name;
  const char* Address;
  int Domain;
};
const Family kFamilies[] = {{"IPv4", "127.0.0.1", AF_INET}, {"IPv6", "::1", AF_INET6}};

int32_t FreePort(int domain) {
  return Testing::FreeUdpPort(domain);
}

// Counts directory entries, so the result also includes ".", ".." and the descriptor that opendir
// itself holds. That surplus is the same on every call, which makes two results comparable
// although neither is the exact number of descriptors.
size_t OpenDescriptors() {
  size_t count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  while (::readdir(dir)) ++count;
  ::closedir(dir);
  return count;
}

/// Collects the messages a session receives.
class Inbox {
 public:
  // The bytes are copied out of the block because the test looks at them after the handler has
  // returned. A null block is stored as an empty message, so it still advances the count that
  // WaitFor checks.
  void Add(const IPEndPoint& from, ByteBlock* block) {
    std::lock_guard lock(m_mutex);
    m_messages.push_back(
        {from, block ? ByteArray(block->Buffer(), block->Buffer() + block->Len()) : ByteArray()});
    m_changed.notify_all();
  }
  // The count is the total since construction, as messages are not removed: after one message has
  // been awaited, the next needs WaitFor(2). Returns false when kWait runs out first.
  bool WaitFor(size_t count) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, kWait, [&] { return m_messages.size() >= count; });
  }
  // Returns a copy made under the lock, because a later Add may reallocate the vector and would
  // invalidate a reference. An index that has not arrived yet throws std::out_of_range.
  std::pair<IPEndPoint, ByteArray> At(size_t index) {
    std::lock_guard lock(m_mutex);
    return m_messages.at(index);
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::pair<IPEndPoint, ByteArray>> m_messages;
};

struct Peer {
  std::shared_ptr<UdpSession> Session = std::make_shared<UdpSession>();
  std::shared_ptr<Testing::RecordingLog> Log = std::make_shared<Testing::RecordingLog>();
  Inbox Received;
  IPEndPoint EndPoint;

  /// Sets the session up bound to `address` (no bind when empty) with the adapter `factory` makes.
  explicit Peer(const Family& family, bool bind = true, UdpDataHandlingAdapterFactory factory = {},
                std::shared_ptr<UdpSession> session = nullptr) {
    // The replacement comes first so that the setup and the handler below apply to the session the
    // test passed in, which may be a subclass overriding a hook.
    if (session) Session = std::move(session);
    auto config = std::make_shared<CorvaneConfig>();
    // Registered before Setup so that the errors the session reports end up in the log that the
    // tests inspect.
    RegisterSingleton<ILog>(*config->Container(), Log);
    if (bind) {
      // The port is picked here but stays unbound until Start. With `bind` false, EndPoint keeps
      // its default value and must not be used as a destination.
      EndPoint = IPEndPoint::Create(family.Address, FreePort(family.Domain));
      SetBindIPHost(*config, IPHost(family.Address, EndPoint.Port));
    }
    if (factory) SetUdpDataHandlingAdapter(*config, std::move(factory));
    // Kept so that tests can change settings after Setup; the receive type, for instance, is still
    // evaluated at Start.
    Config = config;
    Session->Setup(config);
    Session->Received().Add(
        [this](const IPEndPoint& from, ByteBlock* block, IRequestInfo*) { Received.Add(from, block); });
  }
  // The destructor body runs before the members are destroyed, so the session is disposed while
  // Received, which its handler reaches through `this`, and Log still exist.
  ~Peer() { Session->Dispose(); }
  std::shared_ptr<CorvaneConfig> Config;
};

/// Waits until the log holds an error; the log has no notification of its own.
void WaitForAnError(const Testing::RecordingLog& log) {
  // Running out of time is not reported here, so callers check the number of errors afterwards.
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (log.Errors().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
}

// Each byte depends only on its index: size 3 gives 3, 10, 17, and index 37 wraps from 262 to 6.
// Tests send different sizes to tell messages apart, because a shorter pattern is a prefix of a
// longer one.
ByteArray Pattern(size_t size) {
  ByteArray bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

/// Sends one datagram to 127.0.0.1:port from a socket of its own.
void SendRaw(int32_t port, const ByteArray& bytes) {
  // Goes around UdpSession, so the receiving side is tested on its own. The socket is not bound
  // explicitly; the system assigns its source port.
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  auto address = detail::ToSockAddr(IPEndPoint::Create("127.0.0.1", port));
  ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address),
           detail::SockAddrLength(address));
  ::close(fd);
}

struct TransferCase {
  const char* Name;
  UdpDataHandlingAdapterFactory Factory;
  std::vector<size_t> Sizes;
};

TransferCase TransferCases(int index) {
  // The empty factory makes Peer leave the adapter unset, so the session uses its default. Size 0
  // checks that an empty datagram still counts as a message, and 60000 still fits into a single
  // UDP datagram.
  if (index == 0) return {"Normal", {}, {5, 0, 1472, 60000}};
  return {"Fragmenting", [] { return std::make_shared<UdpPackageAdapter>(); }, {5, 1472, 20000}};
}

// The tuple holds an index into kFamilies and one for TransferCases; combining two values of each
// gives four runs.
class UdpSessionTransfer : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(UdpSessionTransfer, DeliversEachMessageWholeWithItsSender) {
  const Family& family = kFamilies[std::get<0>(GetParam())];
  TransferCase transfer = TransferCases(std::get<1>(GetParam()));
  Peer a(family, true, transfer.Factory), b(family, true, transfer.Factory);
  a.Session->Start();
  b.Session->Start();
  for (size_t i = 0; i < transfer.Sizes.size(); ++i) {
    a.Session->Send(b.EndPoint, Pattern(transfer.Sizes[i]));
    // Waiting after every send keeps a single message in flight, so message i in the inbox belongs
    // to size i. In the Normal case, i = 1 sends the empty message and waits for a total of 2.
    ASSERT_TRUE(b.Received.WaitFor(i + 1)) << transfer.Sizes[i];
    auto [from, bytes] = b.Received.At(i);
    EXPECT_EQ(bytes, Pattern(transfer.Sizes[i]));
    // The sender's port is the bound one, which shows that a session sends from the socket it
    // receives on.
    EXPECT_EQ(from.Port, a.EndPoint.Port);
  }
  EXPECT_TRUE(b.Log->Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Loopback, UdpSessionTransfer,
                         testing::Combine(testing::Values(0, 1), testing::Values(0, 1)),
                         [](const auto& info) {
                           return std::string(kFamilies[std::get<0>(info.param)].Name) +
                                  TransferCases(std::get<1>(info.param)).Name;
                         });

class UdpSessionFamily : public testing::TestWithParam<int> {
 protected:
  const Family& F() const { return kFamilies[GetParam()]; }
};

TEST_P(UdpSessionFamily, RepliesToTheFirstDatagramFromInsideTheHandler) {
  Peer echo(F()), client(F());
  // Added beside the handler that Peer registered, so the echo side also records the datagram in
  // its own inbox.
  echo.Session->Received().Add([&](const IPEndPoint& from, ByteBlock* block, IRequestInfo*) {
    echo.Session->Send(from, std::span<const uint8_t>(block->Buffer(), block->Len()));
  });
  echo.Session->Start();
  client.Session->Start();
  client.Session->Send(echo.EndPoint, Pattern(3));
  ASSERT_TRUE(client.Received.WaitFor(1));
  EXPECT_EQ(client.Received.At(0).second, Pattern(3));
}

TEST_P(UdpSessionFamily, StartsAgainAfterAddressInUse) {
  Peer b(F()), a(F());
  int blocker = ::socket(F().Domain, SOCK_DGRAM, 0);
  auto address = detail::ToSockAddr(b.EndPoint);
  // This bind can succeed because b has been set up but not started. It takes the port away so
  // that the first Start fails with the address in use.
  ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&address), detail::SockAddrLength(address)), 0);
  EXPECT_THROW(b.Session->Start(), CorvaneException);
  EXPECT_EQ(b.Session->ServerState(), ServerState::Exception);
  ::close(blocker);
  // No second Setup is needed: a session in the Exception state can be started again with the
  // configuration it has.
  b.Session->Start();
  a.Session->Start();
  a.Session->Send(b.EndPoint, Pattern(4));
  ASSERT_TRUE(b.Received.WaitFor(1));
}

TEST_P(UdpSessionFamily, StopsFromInsideItsReceiveHandlerAndRebindsTheSamePort) {
  Inbox stopped;  // outlives the session, whose handler uses it
  Peer b(F()), a(F());
  b.Session->Received().Add([&](const IPEndPoint& from, ByteBlock* block, IRequestInfo*) {
    // Stop runs on the thread that is executing this handler, so it must not wait for the handler
    // to finish, or it would wait for itself. Recording comes after Stop, so once the test sees
    // the message the state check below cannot run too early.
    b.Session->Stop();
    stopped.Add(from, block);
  });
  b.Session->Start();
  a.Session->Start();
  a.Session->Send(b.EndPoint, Pattern(1));
  ASSERT_TRUE(stopped.WaitFor(1));
  EXPECT_EQ(b.Session->ServerState(), ServerState::Stopped);
  b.Session->Start();  // the port is free again: Stop closed the socket
  a.Session->Send(b.EndPoint, Pattern(2));
  // The inbox still holds the datagram from before the stop, hence a count of 2 and index 1. The
  // stopping handler runs for this datagram as well.
  ASSERT_TRUE(b.Received.WaitFor(2));
  EXPECT_EQ(b.Received.At(1).second, Pattern(2));
}

TEST_P(UdpSessionFamily, DropsSendsWhileNotRunning) {
  Peer b(F()), a(F());
  b.Session->Start();
  a.Session->Send(b.EndPoint, Pattern(1));  // set up, not started
  a.Session->Start();
  a.Session->Stop();
  a.Session->Send(b.EndPoint, Pattern(2));
  a.Session->Start();
  a.Session->Send(b.EndPoint, Pattern(3));
  // b runs the whole time, so a datagram from either earlier send would have come in ahead of this
  // one. The first entry having three bytes shows that both were dropped, and neither send threw.
  ASSERT_TRUE(b.Received.WaitFor(1));
  EXPECT_EQ(b.Received.At(0).second, Pattern(3));
}

INSTANTIATE_TEST_SUITE_P(Loopback, UdpSessionFamily, testing::Values(0, 1),
                         [](const auto& info) { return std::string(kFamilies[info.param].Name); });

TEST(UdpSession, UnboundSessionSendsButFailsAfterARestart) {
  // `false` leaves the sender without a bind address, so its first sends depend on the unbound
  // socket that a new session already has.
  Peer b(kFamilies[0]), sender(kFamilies[0], false);
  b.Session->Start();
  sender.Session->Start();
  EXPECT_EQ(sender.Session->ServerState(), ServerState::Running);
  sender.Session->Send(b.EndPoint, Pattern(8));
  ASSERT_TRUE(b.Received.WaitFor(1));
  EXPECT_EQ(b.Received.At(0).first.Address, "127.0.0.1");
  sender.Session->Stop();
  sender.Session->Start();
  // Starting again without a bind address succeeds, and the failure shows up only at the send.
  EXPECT_THROW(sender.Session->Send(b.EndPoint, Pattern(8)), InvalidOperationException);
}

TEST(UdpSession, ItsMonitorIsTheSocketItSendsFrom) {
  auto session = std::make_shared<UdpSession>();
  Inbox received;
  session->Received().Add(
      [&](const IPEndPoint& from, ByteBlock* block, IRequestInfo*) { received.Add(from, block); });
  ASSERT_TRUE(session->Monitor());
  EXPECT_FALSE(session->Monitor()->IPHost) << "the unbound socket of a new session";
  auto config = std::make_shared<CorvaneConfig>();
  SetBindIPHost(*config, "127.0.0.1:0");
  session->Setup(config);
  session->Start();
  auto monitor = session->Monitor();
  ASSERT_TRUE(monitor && monitor->IPHost);
  // Port 0 lets the system choose. IPHost keeps the address as configured, including the 0, while
  // EndPoint carries the port that was really assigned, so senders have to use EndPoint.
  EXPECT_EQ(monitor->IPHost->Host(), "127.0.0.1:0");
  EXPECT_EQ(monitor->EndPoint.Address, "127.0.0.1");
  ASSERT_GT(monitor->EndPoint.Port, 0) << "the port the system chose";
  SendRaw(monitor->EndPoint.Port, Pattern(4));
  ASSERT_TRUE(received.WaitFor(1));
  session->Stop();
  EXPECT_FALSE(session->Monitor());
  session->Dispose();
}

TEST(UdpSession, StopEndsReceivingWithOneLoggedError) {
  Peer a(kFamilies[0]);
  a.Session->Start();
  a.Session->Stop();
  a.Session->Dispose();  // waits for a receive handler still running
  WaitForAnError(*a.Log);
  // Counted after Dispose so that no handler can add a second error once the number has been read.
  EXPECT_EQ(a.Log->Errors().size(), 1u);
}

TEST(UdpSession, RefusesMulticastChangesWithoutAddressOrAfterDispose) {
  Peer a(kFamilies[0]);
  a.Session->Start();
  EXPECT_THROW(a.Session->JoinMulticastGroup(""), ArgumentNullException);
  a.Session->Dispose();
  // A valid group address is used here, so the exception comes from the disposed state and not
  // from the argument.
  EXPECT_THROW(a.Session->JoinMulticastGroup("239.1.2.3"), ObjectDisposedException);
}

/// Asks the system to report ICMP errors on reads, as other hosts do by default.
class ErrorReportingSession : public UdpSession {
 protected:
  // Linux reports ICMP errors on an unconnected UDP socket only with this option on; without it
  // the test below would find no error in the log. The option is set at the IPv4 level, which
  // matches the family used there.
  void PreviewBind(int socketHandle) override {
    int on = 1;
    ::setsockopt(socketHandle, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
  }
};

TEST(UdpSession, KeepsReceivingAfterAReceiveError) {
  Peer a(kFamilies[0], true, {}, std::make_shared<ErrorReportingSession>()), b(kFamilies[0]);
  a.Session->Start();
  b.Session->Start();
  // Picked as free and then left unbound, so the datagram finds no receiver and provokes the
  // error.
  const int32_t closedPort = FreePort(AF_INET);
  a.Session->Send(IPEndPoint::Create("127.0.0.1", closedPort), Pattern(1));  // answered by port-unreachable
  WaitForAnError(*a.Log);
  ASSERT_EQ(a.Log->Errors().size(), 1u);
  // A receive loop that ended with the error would never deliver this datagram.
  b.Session->Send(a.EndPoint, Pattern(2));
  ASSERT_TRUE(a.Received.WaitFor(1));
  EXPECT_EQ(a.Received.At(0).second, Pattern(2));
}

TEST(UdpSession, DisposedIsFinal) {
  Peer a(kFamilies[0]);
  a.Session->Start();
  a.Session->Dispose();
  // Stopping a disposed session neither throws nor moves it back to Stopped.
  a.Session->Stop();
  EXPECT_EQ(a.Session->ServerState(), ServerState::Disposed);
  try {
    a.Session->Start();
    FAIL();
  } catch (const InvalidOperationException& e) {
    EXPECT_STREQ(e.what(), "无法重新利用已释放对象");
  }
  EXPECT_EQ(a.Session->ServerState(), ServerState::Disposed);
}

/// Records the start and stop events of a session.
class SessionStates : public UdpServicePlugin {
 public:
  void OnStarted(UdpSession&, ServiceStateEventArgs& e) override {
    // The number is the state's underlying value. An empty message leaves a trailing space, which
    // is why the expected text is "started 1 " further down.
    Add("started " + std::to_string(static_cast<int>(e.ServerState())) + " " + e.Message);
  }
  void OnStoped(UdpSession&, ServiceStateEventArgs& e) override {
    Add("stopped " + std::to_string(static_cast<int>(e.ServerState())));
  }
  // Returns a copy under the lock, so the caller can compare it without holding up the events.
  std::vector<std::string> Seen() {
    std::lock_guard lock(m_mutex);
    return m_seen;
  }

 private:
  void Add(std::string line) {
    std::lock_guard lock(m_mutex);
    m_seen.push_back(std::move(line));
  }
  std::mutex m_mutex;
  std::vector<std::string> m_seen;
};

TEST(UdpSession, IsAServiceWithTheStatesOfTheTcpService) {
  auto session = std::make_shared<UdpSession>();
  Inbox received;
  session->Received().Add(
      [&](const IPEndPoint& from, ByteBlock* block, IRequestInfo*) { received.Add(from, block); });
  IService& service = *session;
  EXPECT_THROW(service.Setup(nullptr), ArgumentNullException);

  auto states = std::make_shared<SessionStates>();
  auto config = std::make_shared<CorvaneConfig>();
  // Plugins are added and enabled before Setup, so the recorder is in place for the first start,
  // the one that fails.
  config->PluginsManager()->Add(states);
  config->UsePlugin();
  const int32_t port = FreePort(AF_INET);
  SetBindIPHost(*config, IPHost("127.0.0.1", port));
  SetReceiveType(*config, ReceiveType::None);
  service.Setup(config);
  EXPECT_EQ(service.ServerName(), "CorvaneServer");
  EXPECT_EQ(service.Config(), config);
  EXPECT_THROW(service.Start(), NotSupportedException);  // bound first, then refused
  EXPECT_EQ(service.ServerState(), ServerState::Exception);

  // The next start releases what the failed one bound and binds the same port afresh.
  SetReceiveType(*config, ReceiveType::Auto);
  service.Start();
  service.Start();  // running: nothing is raised again
  SendRaw(port, Pattern(2));
  ASSERT_TRUE(received.WaitFor(1));
  service.Stop();
  service.Start();
  SendRaw(port, Pattern(3));
  ASSERT_TRUE(received.WaitFor(2));

  service.Dispose();
  service.Stop();
  EXPECT_THROW(service.Start(), InvalidOperationException);
  EXPECT_EQ(service.ServerState(), ServerState::Disposed);
  // In order: the refused start, the good start (the repeated one adds nothing), Stop, the
  // restart, Dispose reported as a stop with state 4, and the start after Dispose, which raises an
  // event besides throwing. Stop after Dispose leaves no entry.
  EXPECT_EQ(states->Seen(),
            (std::vector<std::string>{"started 2 UDP中只支持Auto模式", "started 1 ", "stopped 3",
                                      "started 1 ", "stopped 4", "started 4 无法重新利用已释放对象"}));
}

TEST(UdpSession, StartStopAndDisposeMayRaceFromManyThreads) {
  // Peers are created and destroyed at once so that descriptors opened a single time by the I/O
  // loops exist before the baseline is taken. Otherwise they would look like leaks at the end.
  for (size_t i = 0; i < 2 * detail::IoLoops::Default().Count(); ++i) Peer warmUp(kFamilies[0]);
  const size_t before = OpenDescriptors();
  {
    Peer a(kFamilies[0]), b(kFamilies[0]);
    b.Session->Start();
    std::atomic<bool> done{false};
    // Keeps datagrams coming while a changes state, so receives overlap with the 150 start and
    // stop cycles of the three threads below.
    std::thread sender([&] {
      while (!done.load()) b.Session->Send(a.EndPoint, Pattern(16));
    });
    std::vector<std::thread> lifecycles;
    for (int t = 0; t < 3; ++t) {
      lifecycles.emplace_back([&] {
        for (int i = 0; i < 50; ++i) {
          try {
            a.Session->Start();
          } catch (const CorvaneException&) {
            // another thread's socket still held the port
          }
          a.Session->Stop();
        }
      });
    }
    for (auto& thread : lifecycles) thread.join();
    a.Session->Dispose();
    // Set before joining, because the sender loops until it sees the flag.
    done = true;
    sender.join();
    EXPECT_EQ(a.Session->ServerState(), ServerState::Disposed);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(UdpSession, RefusesTheAdapterOfAnotherSessionAndLeavesItAsItWas) {
  Peer a(kFamilies[0]), b(kFamilies[0]);
  // A limit that differs from the default exposes a refusal that comes too late: had b applied its
  // settings to the adapter before throwing, the adapter would now have 5 instead of its default.
  SetMaxPackageSize(*b.Config, 5);
  auto adapter = a.Session->DataHandlingAdapter();
  EXPECT_THROW(b.Session->SetDataHandlingAdapter(adapter), InvalidOperationException);
  EXPECT_EQ(adapter->MaxPackageSize(), UdpDataHandlingAdapter::kDefaultMaxPackageSize);
  a.Session->Start();
  b.Session->Start();
  b.Session->Send(a.EndPoint, Pattern(9));
  ASSERT_TRUE(a.Received.WaitFor(1));
  EXPECT_EQ(a.Received.At(0).second, Pattern(9));
}

TEST(UdpSession, RefusesAReceiveTypeOtherThanAuto) {
  Peer a(kFamilies[0]);
  // Peer has already run Setup, so the refusal has to come from Start.
  SetReceiveType(*a.Config, ReceiveType::None);
  try {
    a.Session->Start();
    FAIL();
  } catch (const NotSupportedException& e) {
    EXPECT_STREQ(e.what(), "UDP中只支持Auto模式");
  }
  EXPECT_EQ(a.Session->ServerState(), ServerState::Exception);
}

TEST(UdpSession, SendWithoutDefaultEndPointFails) {
  Peer a(kFamilies[0]);
  // Started first, because a session that is not running drops sends silently and the missing
  // default end point would not be noticed.
  a.Session->Start();
  try {
    a.Session->Send(Pattern(1));
    FAIL();
  } catch (const InvalidOperationException& e) {
    EXPECT_STREQ(e.what(), "默认终结点为空");
  }
}

TEST(UdpSession, DisposeRacingSendsAndReceivesLeavesNoDescriptor) {
  // Each I/O loop opens its own descriptors once, on its first socket.
  for (size_t i = 0; i < 2 * detail::IoLoops::Default().Count(); ++i) Peer warmUp(kFamilies[0]);
  const size_t before = OpenDescriptors();
  for (int round = 0; round < 10; ++round) {
    Peer a(kFamilies[0]), b(kFamilies[0]);
    a.Session->Start();
    b.Session->Start();
    std::vector<std::thread> senders;
    for (int t = 0; t < 3; ++t) {
      senders.emplace_back([&] {
        for (int i = 0; i < 200; ++i) {
          try {
            // Once the main thread disposes b or stops a, a send may throw; the exception is
            // swallowed because only the descriptor count matters here. Each round attempts up to
            // 1200 sends.
            a.Session->Send(b.EndPoint, Pattern(32));
            b.Session->Send(a.EndPoint, Pattern(32));
          } catch (const CorvaneException&) {
          }
        }
      });
    }
    // Called while the senders may still be busy, which is the race under test. The join has to
    // stay inside the round, since the threads refer to both peers.
    b.Session->Dispose();
    a.Session->Stop();
    for (auto& sender : senders) sender.join();
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace Corvane
