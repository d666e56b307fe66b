#include <sys/socket.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/sockets/NotConnectedException.h>
#include <corvane/sockets/interfaces/ClientExtension.h>
#include <corvane/sockets/interfaces/SenderExtension.h>
#include <corvane/sockets/tcp/TcpClientBase.h>

#include "TcpTestSupport.h"

namespace Corvane {
namespace {

using namespace std::chrono_literals;
using namespace Testing;

struct NamedRequest final : IRequestInfo {};

TEST(TcpClientAsyncSendTest, KeepsTheOrderOfTheCallsAcrossEveryForm) {
  constexpr int kSends = 600;
  PlainListener listener;
  Observed observed(listener.Host(), FixedHeader());
  observed.Client->Connect();
  auto peer = listener.Accept();
  std::vector<Task<void>> tasks;
  std::string body;
  Bytes frame;
  for (int index = 0; index < kSends; ++index) {
    body = std::to_string(index);
    switch (index % 3) {
      case 0:
        tasks.push_back(observed.Client->SendAsync(TextBytes(body)));
        break;
      case 1: {
        frame = Frame(body);
        tasks.push_back(observed.Client->DefaultSendAsync(frame));
        break;
      }
      default: {
        std::span<const uint8_t> segments[] = {TextBytes(body).first(1), TextBytes(body).subspan(1)};
        tasks.push_back(observed.Client->SendAsync(std::span<const std::span<const uint8_t>>(segments)));
      }
    }
    // The bytes were copied at the call.
    body.assign(body.size(), '#');
    frame.assign(frame.size(), '#');
  }
  for (int index = 0; index < kSends; ++index) {
    std::string received;
    ASSERT_TRUE(ReadFrame(ReaderOf(peer.Get()), received));
    ASSERT_EQ(received, std::to_string(index));
  }
  for (auto& task : tasks) task.Get();
}

TEST(TcpClientAsyncSendTest, RefusesAtTheCallWhatCannotBeSent) {
  PlainListener listener;
  Observed offline(listener.Host());
  Bytes one{1};
  std::span<const uint8_t> segments[] = {one};
  auto request = std::make_shared<NamedRequest>();
  // As the blocking forms would fail: without an adapter (one comes with the connect), then offline.
  EXPECT_THROW((void)offline.Client->SendAsync(one), ArgumentNullException);
  EXPECT_THROW((void)offline.Client->DefaultSendAsync(one), NotConnectedException);
  offline.Client->SetDataHandlingAdapter(FixedHeader()());
  EXPECT_THROW((void)offline.Client->SendAsync(one), NotConnectedException);
  EXPECT_THROW((void)offline.Client->SendAsync(std::span<const std::span<const uint8_t>>(segments)),
               NotConnectedException);
  EXPECT_THROW((void)offline.Client->SendAsync(nullptr), ArgumentNullException);

  Observed online(listener.Host());
  online.Client->Connect();
  auto peer = listener.Accept();
  EXPECT_THROW((void)online.Client->SendAsync(request), NotSupportedException);
  online.Client->Dispose();
  // Request objects on a disposed connection are dropped quietly, as by Send.
  EXPECT_NO_THROW(online.Client->SendAsync(request).Get());
  EXPECT_NO_THROW(online.Client->Send(*request));
}

TEST(TcpClientSendTest, ANormalAdapterSendsASegmentListAsItsConcatenation) {
  PlainListener listener;
  Observed observed(listener.Host());
  observed.Client->Connect();
  auto peer = listener.Accept();
  std::string first = "seg";
  std::string second = "ments";
  std::span<const uint8_t> segments[] = {TextBytes(first), TextBytes(second)};
  observed.Client->Send(std::span<const std::span<const uint8_t>>(segments));
  EXPECT_EQ(AsText(ReadExactly(peer.Get(), 8)), "segments");
}

// ---- the delay sender ----

// The kernel buffers of both ends of a delay-sender test: small, so that a silent peer leaves the
// queued bytes in the sender's queue rather than in the kernel's.
constexpr int kSmallSocketBuffer = 65536;

/// The next connection with a receive buffer that a peer's silence fills soon.
UniqueFd AcceptSmall(const PlainListener& listener) {
  UniqueFd fd = listener.Accept();
  int size = kSmallSocketBuffer;
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  return fd;
}

/// A delay sender whose connection's kernel buffers are kSmallSocketBuffer, where the kernel would
/// otherwise grow them to take what the test means to keep queued.
CorvaneConfig& UseSmallDelaySender(CorvaneConfig& config) {
  return UseDelaySender(SetBufferLength(config, kSmallSocketBuffer));
}

struct DelayCase {
  const char* Name;
  bool Tls;
  bool ByTryShutdown;  // else by Close
};

class TcpClientDelaySenderTest : public ::testing::TestWithParam<DelayCase> {};

// Sends from many threads keep each thread's order, large ones (written directly) among the queued
// small ones. Small sends then return while the peer reads nothing, and a local close or shutdown
// writes what is queued before it ends the connection.
TEST_P(TcpClientDelaySenderTest, KeepsOrderAndWritesWhatIsQueuedBeforeALocalEnd) {
  constexpr int kThreads = 3;
  constexpr int kMixed = 60;
  constexpr int kQueued = 2000;
  const DelayCase& c = GetParam();
  PlainListener listener;
  Observed observed(listener.Host(), FixedHeader(), [&](CorvaneConfig& config) {
    UseNoDelay(UseSmallDelaySender(config));
    if (c.Tls) config.SetValue(CorvaneConfigExtension::SslOptionProperty(), TrustingOption("localhost"));
  });
  TlsPeer peer;
  std::thread server([&] {
    peer.Fd = AcceptSmall(listener);
    if (c.Tls) peer.Handshake();
  });
  observed.Client->Connect();
  server.join();
  ASSERT_TRUE(!c.Tls || peer.Session);
  PeerRead read = c.Tls ? ReaderOf(*peer.Session) : ReaderOf(peer.Fd.Get());

  auto mixedRead = RunOnPool([&] {
    std::map<int, int> next;
    std::string body;
    for (int frame = 0; frame < kThreads * kMixed; ++frame) {
      if (!ReadFrame(read, body)) return false;
      int thread = std::stoi(body);
      if (next[thread]++ != std::stoi(body.substr(body.find(':') + 1))) return false;
    }
    return true;
  });
  std::vector<std::thread> senders;
  for (int thread = 0; thread < kThreads; ++thread) {
    senders.emplace_back([&, thread] {
      for (int sequence = 0; sequence < kMixed; ++sequence) {
        size_t size = sequence % 7 == 3 ? 70000 : 10;
        Send(*observed.Client,
             std::to_string(thread) + ":" + std::to_string(sequence) + ":" + std::string(size, 'z'));
      }
    });
  }
  for (auto& sender : senders) sender.join();
  ASSERT_TRUE(mixedRead.WaitFor(kWait));
  EXPECT_TRUE(mixedRead.Get()) << "a thread's frames came out of order";

  const std::string filler(1000, 'q');
  auto queueing = RunOnPool([&] {
    for (int index = 0; index < kQueued; ++index) Send(*observed.Client, std::to_string(index) + filler);
  });
  ASSERT_TRUE(queueing.WaitFor(kWait)) << "small sends waited for the peer";
  queueing.Get();
  auto ending = RunOnPool([&] {
    if (c.ByTryShutdown) {
      EXPECT_TRUE(TryShutdown(*observed.Client));
    } else {
      observed.Client->Close();
    }
  });
  EXPECT_FALSE(ending.WaitFor(50ms)) << "the local end did not wait for the queued bytes";
  std::string body;
  for (int index = 0; index < kQueued; ++index) {
    ASSERT_TRUE(ReadFrame(read, body)) << "lost from frame " << index;
    ASSERT_EQ(body, std::to_string(index) + filler);
  }
  EXPECT_FALSE(ReadFrame(read, body)) << "more than was sent";
  ending.Get();
}

INSTANTIATE_TEST_SUITE_P(Ends, TcpClientDelaySenderTest,
                         ::testing::Values(DelayCase{"PlainClose", false, false},
                                           DelayCase{"PlainTryShutdown", false, true},
                                           DelayCase{"TlsClose", true, false},
                                           DelayCase{"TlsTryShutdown", true, true}),
                         [](const auto& info) { return info.param.Name; });

TEST(TcpClientDelaySenderTest, DisposeDiscardsWhatIsQueued) {
  PlainListener listener;
  Observed observed(listener.Host(), FixedHeader(),
                    [](CorvaneConfig& config) { UseSmallDelaySender(config); });
  observed.Client->Connect();
  auto peer = AcceptSmall(listener);
  const std::string filler(1000, 'q');
  for (int index = 0; index < 2000; ++index) Send(*observed.Client, filler);
  observed.Client->Dispose();  // returns without waiting for the peer to read
  size_t received = 0;
  Bytes buffer(65536);
  for (size_t count; (count = ReaderOf(peer.Get())(buffer)) > 0;) received += count;
  EXPECT_LT(received, 2000u * 1004u);
}

}  // namespace
}  // namespace Corvane
