#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/core/Exceptions.h>
#include <corvane/sockets/NotConnectedException.h>
#include <corvane/sockets/adapters/FixedHeaderPackageAdapter.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/interfaces/ClientExtension.h>
#include <corvane/sockets/internal/IoLoop.h>
#include <corvane/sockets/tcp/TcpClientBase.h>
#include <corvane/sockets/tls/TlsExceptions.h>
#include <corvane/sockets/tls/TlsSession.h>

#include "OpenSockets.h"
#include "TcpTestSupport.h"
#include "TlsTestSupport.h"

namespace Corvane {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Testing::EventuallyTrue;
using Testing::FixedHeader;
using Testing::Frame;
using Testing::kWait;
using Testing::Observed;
using Testing::PlainListener;
using Testing::ReadExactly;
using Testing::StartConnect;
using Testing::TestPki;
using Testing::UniqueFd;
using Testing::WriteAll;

class TcpClientFamilyTest : public ::testing::TestWithParam<bool> {};

TEST_P(TcpClientFamilyTest, ConnectsAtAnyTimeoutAndReadsTheEndPoint) {
  PlainListener listener(GetParam());
  for (auto timeout : {5000ms, 3000ms}) {
    Observed observed(listener.Host());
    observed.Client->Connect(timeout);
    auto peer = listener.Accept();
    EXPECT_TRUE(observed.Client->Online());
    EXPECT_EQ(observed.Client->IP(), GetParam() ? "[::1]" : "127.0.0.1");
    EXPECT_EQ(observed.Client->Port(), listener.Port());
    observed.Client->Connect(timeout);  // already connected: nothing happens
    EXPECT_EQ(observed.Connects, 1);
  }
}

TEST_P(TcpClientFamilyTest, ReceivesFixedHeaderFramesHoweverTheStreamIsCut) {
  PlainListener listener(GetParam());
  Observed observed(listener.Host(), FixedHeader());
  observed.Client->Connect();
  auto peer = listener.Accept();
  Bytes stream;
  std::vector<std::string> expected;
  for (int index = 0; index < 40; ++index) {
    expected.push_back(std::string(static_cast<size_t>(index * 7), static_cast<char>('a' + index % 26)));
    auto frame = Frame(expected.back());
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  for (size_t cut = 1; cut <= 64; cut = cut * 2 + 1) {
    {
      std::lock_guard lock(observed.Changed.Mutex());
      observed.Bodies.clear();
    }
    for (size_t offset = 0; offset < stream.size(); offset += cut) {
      WriteAll(peer.Get(), std::span(stream).subspan(offset, std::min(cut, stream.size() - offset)));
    }
    ASSERT_TRUE(observed.Changed.WaitFor([&] { return observed.Bodies.size() == expected.size(); })) << cut;
    std::lock_guard lock(observed.Changed.Mutex());
    EXPECT_EQ(observed.Bodies, expected) << "cut " << cut;
  }
}

TEST_P(TcpClientFamilyTest, PeerCloseBreaksOnceAsRemote) {
  PlainListener listener(GetParam());
  Observed observed(listener.Host());
  observed.Client->Connect();
  auto peer = listener.Accept();
  std::string text = "hello over the normal adapter";
  WriteAll(peer.Get(), std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  ASSERT_TRUE(observed.Changed.WaitFor([&] {  // the wait holds the lock: count without Joined()
    size_t count = 0;
    for (const auto& body : observed.Bodies) count += body.size();
    return count == text.size();
  }));
  peer.Reset();
  ASSERT_TRUE(observed.Changed.WaitFor([&] { return !observed.Disconnects.empty(); }));
  EXPECT_EQ(observed.Joined(), text);
  EXPECT_EQ(observed.Disconnects[0].Message, "远程终端主动关闭");
  EXPECT_FALSE(observed.Disconnects[0].Manual);
  EXPECT_FALSE(observed.Client->Online());
  EXPECT_FALSE(TryShutdown(*observed.Client));
  Bytes one{1};
  try {
    observed.Client->DefaultSend(one);
    FAIL() << "sent while offline";
  } catch (const NotConnectedException& error) {
    EXPECT_STREQ(error.what(), "客户端没有连接。");
  }
  observed.Client->Close();
  EXPECT_EQ(observed.DisconnectCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Families, TcpClientFamilyTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "IPv6" : "IPv4"; });

TEST(TcpClientTest, RefusalGivesTheSystemTextAtTheDefaultTimeoutOnly) {
  int port;
  {
    PlainListener closed(false);
    port = closed.Port();
  }
  struct Case {
    std::chrono::milliseconds Timeout;
    std::string Text;
  };
  for (const auto& [timeout, text] : {Case{5000ms, std::system_category().message(ECONNREFUSED)},
                                      Case{3000ms, TcpClientBase::kRefusedText}}) {
    Observed observed("127.0.0.1:" + std::to_string(port));
    try {
      observed.Client->Connect(timeout);
      FAIL() << "connected to a closed port";
    } catch (const CorvaneException& error) {
      EXPECT_EQ(error.what(), text);
    }
    EXPECT_FALSE(observed.Client->Online());
    EXPECT_EQ(observed.Connects, 0);
    EXPECT_EQ(observed.DisconnectCount(), 0u);
  }
}

TEST(TcpClientTest, ConnectIsBoundedByItsTimeoutAtTheDefaultToo) {
  // A listener whose queue is full lets new handshakes hang.
  PlainListener listener(false, 0);
  std::vector<UniqueFd> fillers;
  for (int index = 0; index < 4; ++index) fillers.push_back(StartConnect(listener.Port()));
  Observed observed(listener.Host());
  auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(observed.Client->Connect(300ms), TimeoutException);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_FALSE(observed.Client->Online());
}

TEST(TcpClientTest, ConnectAfterDisposeFails) {
  Observed observed("127.0.0.1:1");
  observed.Client->Dispose();
  EXPECT_THROW(observed.Client->Connect(), ObjectDisposedException);
}

TEST(TcpClientTest, FramesFromManyThreadsArriveWholeAndInOrder) {
  constexpr int kThreads = 8;
  constexpr int kFrames = 100;
  PlainListener listener(false);
  Observed observed(listener.Host(), FixedHeader());
  observed.Client->Connect();
  auto peer = listener.Accept();
  std::vector<std::thread> senders;
  for (int thread = 0; thread < kThreads; ++thread) {
    senders.emplace_back([&, thread] {
      for (int index = 0; index < kFrames; ++index) {
        // Bodies of varied size, some past the socket buffer.
        size_t size = index % 10 == 0 ? 100000 : static_cast<size_t>(index) * 3;
        std::string body =
            std::to_string(thread) + ":" + std::to_string(index) + ":" + std::string(size, 'x');
        observed.Client->Send(std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
      }
    });
  }
  std::map<int, int> next;
  for (int frame = 0; frame < kThreads * kFrames; ++frame) {
    auto header = ReadExactly(peer.Get(), 4);
    ASSERT_EQ(header.size(), 4u);
    uint32_t length;
    std::memcpy(&length, header.data(), 4);
    auto body = ReadExactly(peer.Get(), length);
    ASSERT_EQ(body.size(), length);
    std::string text(body.begin(), body.end());
    int thread = std::stoi(text);
    int index = std::stoi(text.substr(text.find(':') + 1));
    ASSERT_EQ(index, next[thread]++) << "thread " << thread;
    ASSERT_EQ(text.find_first_not_of('x', text.rfind(':') + 1), std::string::npos);
  }
  for (auto& sender : senders) sender.join();
}

TEST(TcpClientTest, CloseCanBeRefusedAndOtherwiseBreaksManually) {
  PlainListener listener(false);
  Observed observed(listener.Host());
  bool refuse = true;
  observed.Client->Disconnecting().Add([&](ITcpClientBase&, DisconnectEventArgs& e) {
    if (refuse) e.IsPermitOperation = false;
  });
  observed.Client->Connect();
  auto peer = listener.Accept();
  observed.Client->Close();
  EXPECT_TRUE(observed.Client->Online());
  refuse = false;
  observed.Client->Close();
  EXPECT_FALSE(observed.Client->Online());
  ASSERT_EQ(observed.DisconnectCount(), 1u);
  EXPECT_EQ(observed.Disconnects[0].Message, "Close主动断开");
  EXPECT_TRUE(observed.Disconnects[0].Manual);
  EXPECT_EQ(ReadExactly(peer.Get(), 1).size(), 0u);  // the peer sees the end
}

TEST(TcpClientTest, ReconnectIgnoresTheOldConnection) {
  PlainListener listener(false);
  Observed observed(listener.Host());
  observed.Client->Connect();
  auto first = listener.Accept();
  observed.Client->Close();
  observed.Client->Connect();
  auto second = listener.Accept();
  first.Reset();  // the old socket's end arrives after the new connect
  std::string text = "new";
  WriteAll(second.Get(), std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  ASSERT_TRUE(observed.Changed.WaitFor([&] { return observed.Bodies.size() == 1; }));
  EXPECT_EQ(observed.Joined(), "new");
  EXPECT_TRUE(observed.Client->Online());
  EXPECT_EQ(observed.DisconnectCount(), 1u);
}

TEST(TcpClientTest, CloseDisposeAndSendRaceCleanly) {
  PlainListener listener(false, 128);
  for (int round = 0; round < 20; ++round) {
    auto observed = std::make_unique<Observed>(listener.Host());
    observed->Client->Connect();
    auto peer = listener.Accept();
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 6; ++thread) {
      threads.emplace_back([&, thread] {
        Bytes bytes(100, 7);
        for (int index = 0; index < 20; ++index) {
          try {
            if (thread == 0 && index == 10) observed->Client->Close();
            if (thread == 1 && index == 15) observed->Client->Dispose();
            observed->Client->Send(bytes);
          } catch (const CorvaneException&) {
            // sends fail once the connection is gone
          }
        }
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(observed->DisconnectCount(), 1u);
    observed.reset();
  }
  // The loops let go of the descriptors once their last wait has ended.
  EXPECT_TRUE(EventuallyTrue([&] { return Testing::OpenSocketsWithPort(listener.Port()) == 0; }))
      << Testing::OpenSocketsWithPort(listener.Port()) << " still open";
}

TEST(TcpClientTest, DisconnectHandlersMayDisposeEachOther) {
  PlainListener listener(false);
  for (int round = 0; round < 10; ++round) {
    Observed a(listener.Host());
    Observed b(listener.Host());
    // Handlers keep the other client weakly, as an owner of both would.
    auto disposeOf = [](const std::shared_ptr<TcpClient>& other) {
      return [weak = std::weak_ptr<TcpClient>(other)](ITcpClientBase&, DisconnectEventArgs&) {
        if (auto client = weak.lock()) client->Dispose();
      };
    };
    a.Client->Disconnected().Add(disposeOf(b.Client));
    b.Client->Disconnected().Add(disposeOf(a.Client));
    a.Client->Connect();
    auto peerA = listener.Accept();
    b.Client->Connect();
    auto peerB = listener.Accept();
    peerA.Reset();
    peerB.Reset();
    ASSERT_TRUE(a.Changed.WaitFor([&] { return a.Disconnects.size() == 1; }));
    ASSERT_TRUE(b.Changed.WaitFor([&] { return b.Disconnects.size() == 1; }));
    // The loops' handlers still hold the clients for a moment after the events.
    ASSERT_TRUE(EventuallyTrue([&] { return a.Client.use_count() == 1 && b.Client.use_count() == 1; }));
  }
}

// ---- TLS ----

std::shared_ptr<const SslOption> TrustingOption(std::string targetHost) {
  auto option = std::make_shared<ClientSslOption>();
  option->TargetHost = std::move(targetHost);
  option->TrustedRoots = {TestPki::Get().Ca.Root()};
  return option;
}

struct TlsPeer {
  UniqueFd Fd;
  std::unique_ptr<TlsSession> Session;
  std::exception_ptr Error;
};

/// Accepts one connection on a thread and runs the server handshake.
std::thread AcceptTls(const PlainListener& listener, TlsPeer& peer) {
  return std::thread([&] {
    peer.Fd = listener.Accept();
    ServiceSslOption option;
    option.Certificate = TestPki::Get().Server;
    try {
      peer.Session = TlsSession::Accept(peer.Fd.Get(), option, std::chrono::steady_clock::now() + kWait);
    } catch (...) {
      peer.Error = std::current_exception();
    }
  });
}

TEST(TcpClientTlsTest, ExchangesFramesOverTls) {
  PlainListener listener(false);
  Observed observed(listener.Host(), FixedHeader());
  auto config = observed.Client->Config();
  config->SetValue(CorvaneConfigExtension::SslOptionProperty(), TrustingOption("localhost"));
  observed.Client->Setup(config);
  TlsPeer peer;
  auto server = AcceptTls(listener, peer);
  observed.Client->Connect();
  server.join();
  ASSERT_TRUE(peer.Session);
  EXPECT_TRUE(observed.Client->UseSsl());
  auto frames = Frame("one");
  auto second = Frame(std::string(100000, 'z'));
  frames.insert(frames.end(), second.begin(), second.end());
  peer.Session->Write(frames);
  ASSERT_TRUE(observed.Changed.WaitFor([&] { return observed.Bodies.size() == 2; }));
  EXPECT_EQ(observed.Bodies[0], "one");
  std::string reply = "reply";
  observed.Client->Send(std::span(reinterpret_cast<const uint8_t*>(reply.data()), reply.size()));
  uint8_t buffer[64];
  size_t got = 0;
  while (got < 9) got += peer.Session->Read(std::span(buffer + got, sizeof(buffer) - got));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer) + 4, 5), "reply");
  peer.Session.reset();
  peer.Fd.Reset();
  ASSERT_TRUE(observed.Changed.WaitFor([&] { return !observed.Disconnects.empty(); }));
  EXPECT_EQ(observed.Disconnects[0].Message, "远程终端主动关闭");
}

TEST(TcpClientTlsTest, FailedHandshakeLeavesTheClientOfflineWithoutEvents) {
  PlainListener listener(false);
  Observed observed(listener.Host());
  auto config = observed.Client->Config();
  config->SetValue(CorvaneConfigExtension::SslOptionProperty(), TrustingOption("wrong.name"));
  observed.Client->Setup(config);
  TlsPeer peer;
  auto server = AcceptTls(listener, peer);
  EXPECT_THROW(observed.Client->Connect(), AuthenticationException);
  server.join();
  EXPECT_FALSE(observed.Client->Online());
  EXPECT_EQ(observed.Connects, 0);
  EXPECT_EQ(observed.DisconnectCount(), 0u);
  // A new configuration without TLS connects in the clear.
  auto plain = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*plain, listener.Host());
  observed.Client->Setup(plain);
  EXPECT_FALSE(observed.Client->UseSsl());
}

TEST(TcpClientTlsTest, AServiceOptionIsRefused) {
  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, "127.0.0.1:1");
  config->SetValue(CorvaneConfigExtension::SslOptionProperty(),
                   std::shared_ptr<const SslOption>(std::make_shared<ServiceSslOption>()));
  auto client = std::make_shared<TcpClient>();
  EXPECT_THROW(client->Setup(config), ArgumentException);
}

}  // namespace
}  // namespace Corvane
