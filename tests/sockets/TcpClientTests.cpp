#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/container/ContainerExtension.h>
#include <corvane/sockets/NotConnectedException.h>
#include <corvane/sockets/adapters/FixedHeaderPackageAdapter.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/interfaces/ClientExtension.h>
#include <corvane/sockets/interfaces/SenderExtension.h>
#include <corvane/sockets/internal/IoLoop.h>
#include <corvane/sockets/tcp/TcpClientBase.h>
#include <corvane/sockets/tls/TlsExceptions.h>
#include <corvane/sockets/tls/TlsSession.h>

#include "AdapterTestSupport.h"
#include "OpenSockets.h"
#include "TcpTestSupport.h"

namespace Corvane {
namespace {

using namespace std::chrono_literals;
using namespace Testing;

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

// Without "BufferLength" the kernel sizes the buffers and grows them with the connection; a
// configured length fixes them, as a caller that sets it asks.
TEST(TcpClientTest, TheKernelSizesTheSocketBuffersUnlessBufferLengthIsSet) {
  PlainListener listener;
  // Linux reports twice the size asked for; the kernel itself starts smaller and grows from there.
  constexpr int kDefaultBufferLength = 65536;
  for (std::optional<int32_t> length : {std::optional<int32_t>(), std::optional<int32_t>(40000)}) {
    SCOPED_TRACE(length.value_or(0));
    Observed observed(listener.Host(), {}, [&](CorvaneConfig& config) {
      if (length) SetBufferLength(config, *length);
    });
    observed.Client->Connect();
    UniqueFd peer = listener.Accept();
    int own = ConnectedSocket(SocketPort(peer.Get(), true), listener.Port());
    ASSERT_GE(own, 0);
    if (length)
      EXPECT_EQ(SendBufferOf(own), 2 * *length);
    else
      EXPECT_NE(SendBufferOf(own), 2 * kDefaultBufferLength) << "not fixed at the default length";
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

TEST(TcpClientTest, DisposeCutsAConnectUnderWayShort) {
  PlainListener listener(false, 0);  // its queue is full: new handshakes hang
  std::vector<UniqueFd> fillers;
  for (int index = 0; index < 4; ++index) fillers.push_back(StartConnect(listener.Port()));
  // Before the socket connects (from the Connecting handler), or while it waits (another thread).
  for (bool fromHandler : {true, false}) {
    Observed observed(listener.Host());
    Signal connecting;
    bool started = false;
    observed.Client->Connecting().Add([&](ITcpClient& client, ConnectingEventArgs&) {
      if (fromHandler) client.Dispose();
      connecting.Update([&] { started = true; });
    });
    auto start = std::chrono::steady_clock::now();
    auto connect = observed.Client->ConnectAsync(60s);
    ASSERT_TRUE(connecting.WaitFor([&] { return started; }));
    observed.Client->Dispose();
    EXPECT_THROW(connect.Get(), ObjectDisposedException) << fromHandler;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << fromHandler;
    EXPECT_FALSE(observed.Client->Online());
    EXPECT_EQ(observed.Connects, 0);
  }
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

TEST(TcpClientTest, ConnectChecksItsSetUpFirstAlsoAsynchronously) {
  struct Case {
    const char* Name;
    std::function<void(TcpClient&)> Prepare;
    std::string Text;
  };
  const Case cases[] = {
      {"no configuration", [](TcpClient&) {}, "配置文件不能为空。"},
      {"no remote host", [](TcpClient& client) { client.Setup(std::make_shared<CorvaneConfig>()); },
       "iPHost不能为空。"},
      {"disposed",
       [](TcpClient& client) {
         client.Setup("127.0.0.1:1");
         client.Dispose();
       },
       "TcpClient"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto client = std::make_shared<TcpClient>();
    c.Prepare(*client);
    for (bool async : {false, true}) {
      try {
        if (async) {
          (void)client->ConnectAsync();  // refused at the call, before any task
        } else {
          client->Connect();
        }
        ADD_FAILURE() << "connected";
      } catch (const CorvaneException& error) {
        EXPECT_EQ(error.what(), c.Text);
      }
    }
  }
}

TEST(TcpClientTest, AnAdapterInstalledWhileConnectingReplacesTheConfiguredOne) {
  PlainListener listener;
  Observed observed(listener.Host());
  observed.Client->Connecting().Add(
      [](ITcpClient& client, ConnectingEventArgs&) { client.SetDataHandlingAdapter(FixedHeader()()); });
  observed.Client->Connect();
  auto peer = listener.Accept();
  WriteAll(peer.Get(), Frame("framed"));
  ASSERT_TRUE(observed.Changed.WaitFor([&] { return observed.Bodies.size() == 1; }));
  EXPECT_EQ(observed.Bodies[0], "framed");
}

TEST(TcpClientTest, AnAdapterOfAnotherConnectionIsRefusedAndLeftAsItWas) {
  PlainListener listener;
  Observed owner(listener.Host(), FixedHeader(),
                 [](CorvaneConfig& config) { SetMaxPackageSize(config, 100); });
  Observed other(listener.Host(), {}, [](CorvaneConfig& config) { SetMaxPackageSize(config, 5); });
  owner.Client->Connect();
  auto peer = listener.Accept();
  auto adapter = owner.Client->DataHandlingAdapter();
  try {
    other.Client->SetDataHandlingAdapter(adapter);
    ADD_FAILURE() << "an adapter served two connections";
  } catch (const InvalidOperationException& error) {
    EXPECT_STREQ(error.what(), "此适配器已被其他终端使用，请重新创建对象。");
  }
  EXPECT_EQ(adapter->MaxPackageSize(), 100);
  // Both directions still go through the owner.
  WriteAll(peer.Get(), Frame("in"));
  ASSERT_TRUE(owner.Changed.WaitFor([&] { return owner.Bodies.size() == 1; }));
  owner.Client->Send(TextBytes("out"));
  EXPECT_EQ(AsText(ReadExactly(peer.Get(), 7)), AsText(Frame("out")));
  std::lock_guard lock(other.Changed.Mutex());
  EXPECT_TRUE(other.Bodies.empty());
}

TEST(TcpClientTest, FailingHandlersAreLoggedAndEveryStepGoesOn) {
  PlainListener listener;
  auto log = std::make_shared<RecordingLog>();
  Observed observed(listener.Host(), {},
                    [&](CorvaneConfig& config) { RegisterSingleton<ILog>(*config.Container(), log); });
  auto fail = [](auto&&...) { throw InvalidOperationException("handler failed"); };
  observed.Client->Connecting().Add(fail);
  observed.Client->Connected().Add(fail);
  observed.Client->Disconnecting().Add(fail);
  observed.Client->Disconnected().Add(fail);
  observed.Client->Received().Add(fail);
  observed.Client->Connect();
  auto peer = listener.Accept();
  EXPECT_TRUE(observed.Client->Online());
  // The adapter logs the receive handler's failure and goes on with the next message.
  WriteAll(peer.Get(), TextBytes("one"));
  ASSERT_TRUE(EventuallyTrue([&] { return log->Errors().size() == 3; }));
  WriteAll(peer.Get(), TextBytes("two"));
  ASSERT_TRUE(EventuallyTrue([&] { return log->Errors().size() == 4; }));
  EXPECT_EQ(observed.Joined(), "onetwo");
  observed.Client->Close();
  EXPECT_FALSE(observed.Client->Online());
  EXPECT_EQ(observed.DisconnectCount(), 1u);
  auto errors = log->Errors();
  ASSERT_EQ(errors.size(), 6u) << ::testing::PrintToString(errors);
  EXPECT_EQ(errors[0], "在事件OnConnecting中发生错误。");
  EXPECT_EQ(errors[1], "在事件Connected中发生错误。");
  EXPECT_EQ(errors[4], "在事件Disconnecting中发生错误。");
  EXPECT_EQ(errors[5], "在事件Disconnected中发生错误。");
}

TEST(TcpClientTest, DisposeWaitsForAHandlerThatRunsElsewhere) {
  for (bool inBreak : {true, false}) {
    SCOPED_TRACE(inBreak ? "disconnected handler of a peer's close" : "received handler");
    PlainListener listener;
    Observed observed(listener.Host());
    TaskSource<void> entered;
    TaskSource<void> release;
    auto left = std::make_shared<std::atomic<bool>>(false);
    auto hold = [entered, release, left] {
      entered.SetResult();
      release.GetTask().Wait();
      left->store(true);
    };
    if (inBreak) {
      observed.Client->Disconnected().Add([hold](ITcpClientBase&, DisconnectEventArgs&) { hold(); });
    } else {
      observed.Client->Received().Add([hold](TcpClient&, ByteBlock*, IRequestInfo*) { hold(); });
    }
    observed.Client->Connect();
    auto peer = listener.Accept();
    if (inBreak) {
      peer.Reset();
    } else {
      WriteAll(peer.Get(), TextBytes("x"));
    }
    ASSERT_TRUE(entered.GetTask().WaitFor(kWait));
    auto disposing = RunOnPool([client = observed.Client] { client->Dispose(); });
    EXPECT_FALSE(disposing.WaitFor(50ms)) << "Dispose returned while a handler still ran";
    release.SetResult();
    disposing.Get();
    EXPECT_TRUE(left->load());
    EXPECT_EQ(observed.DisconnectCount(), 1u);
  }
}

// ---- TLS ----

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

/// Starts TLS on a connection that is up already, as a transport behind a tunnel does: connects in
/// the clear, asks the peer to switch, and starts TLS once the peer has answered, either on the
/// connecting thread or right in the receive handler that got the answer.
class SwitchingClient : public TcpClient {
 public:
  bool FromHandler = false;
  /// Done when StartTls has returned, with its failure.
  TaskSource<void> Switched;

  ITcpClient& Connect(std::chrono::milliseconds timeout = kDefaultConnectTimeout) override {
    std::lock_guard lock(SyncRoot());
    if (Online()) return *this;
    ConnectEndPoint(*RemoteIPHost()->EndPoint(), timeout, false);
    DefaultSend(TextBytes("STARTTLS\n"));
    if (!FromHandler && m_answered.GetTask().WaitFor(kWait)) Switch();
    return *this;
  }

 protected:
  void HandleReceivedData(ByteBlock* block, IRequestInfo* requestInfo) override {
    std::string text(reinterpret_cast<const char*>(block->Buffer()), static_cast<size_t>(block->Length()));
    if (!m_answered.GetTask().IsCompleted() && text == "GO\n") {
      m_answered.SetResult();
      if (FromHandler) Switch();
      return;
    }
    TcpClient::HandleReceivedData(block, requestInfo);
  }

 private:
  void Switch() {
    try {
      StartTls();
      Switched.SetResult();
    } catch (...) {
      Switched.SetException(std::current_exception());
    }
  }

  TaskSource<void> m_answered;
};

/// The peer of a SwitchingClient: answers the request in the clear, then runs the server handshake
/// and at once sends `firstWords` over TLS (which may travel with the handshake's last bytes).
std::thread AnswerSwitch(const PlainListener& listener, TlsPeer& peer, std::string& request,
                         const std::string& firstWords) {
  return std::thread([&, firstWords] {
    peer.Fd = listener.Accept();
    int on = 1;
    ::setsockopt(peer.Fd.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    request = AsText(ReadExactly(peer.Fd.Get(), 9));
    WriteAll(peer.Fd.Get(), TextBytes("GO\n"));
    peer.Handshake();
    if (peer.Session) peer.Session->Write(TextBytes(firstWords));
  });
}

TEST(TcpClientTlsTest, StartsTlsOnAConnectionThatIsUpWithoutLosingAByte) {
  for (bool fromHandler : {false, true}) {
    // Under TLS 1.2 the server's first words may come in one read with its last handshake bytes.
    for (auto protocols : {SslProtocols::Tls12, SslProtocols::Default}) {
      SCOPED_TRACE(fromHandler ? "from the receive handler" : "from the connecting thread");
      SCOPED_TRACE(protocols == SslProtocols::Tls12 ? "TLS 1.2" : "default versions");
      for (int round = 0; round < 4; ++round) {
        PlainListener listener;
        ObservedClient<SwitchingClient> observed(listener.Host(), {}, [&](CorvaneConfig& config) {
          auto option = std::make_shared<ClientSslOption>(
              dynamic_cast<const ClientSslOption&>(*TrustingOption("localhost")));
          option->SslProtocols = protocols;
          UseNoDelay(config);
          config.SetValue(CorvaneConfigExtension::SslOptionProperty(),
                          std::shared_ptr<const SslOption>(option));
        });
        observed.Client->FromHandler = fromHandler;
        TlsPeer peer;
        std::string request;
        auto server = AnswerSwitch(listener, peer, request, "sealed");
        observed.Client->Connect();
        auto switched = observed.Client->Switched.GetTask();
        ASSERT_TRUE(switched.WaitFor(kWait));
        server.join();
        switched.Get();
        ASSERT_TRUE(peer.Session) << ExceptionMessage(peer.Error);
        EXPECT_EQ(request, "STARTTLS\n");
        ASSERT_TRUE(observed.Changed.WaitFor([&] { return observed.JoinedLocked().size() >= 6; }));
        EXPECT_EQ(observed.Joined(), "sealed");
        Send(*observed.Client, "reply");
        EXPECT_EQ(AsText(ReadExactly(ReaderOf(*peer.Session), 5)), "reply");
        EXPECT_TRUE(observed.Client->Online());
      }
    }
  }
}

TEST(TcpClientTlsTest, AStartedTlsThatFailsBreaksTheConnection) {
  PlainListener listener;
  ObservedClient<SwitchingClient> observed(listener.Host(), {}, [](CorvaneConfig& config) {
    config.SetValue(CorvaneConfigExtension::SslOptionProperty(), TrustingOption("wrong.name"));
  });
  TlsPeer peer;
  std::string request;
  auto server = AnswerSwitch(listener, peer, request, "");
  observed.Client->Connect();
  server.join();
  EXPECT_THROW(observed.Client->Switched.GetTask().Get(), AuthenticationException);
  EXPECT_FALSE(observed.Client->Online());
  ASSERT_EQ(observed.DisconnectCount(), 1u);
  EXPECT_FALSE(observed.Disconnects[0].Manual);
  EXPECT_EQ(observed.Disconnects[0].Message.rfind("TLS身份验证失败", 0), 0u)
      << observed.Disconnects[0].Message;
}

// ---- the stream of ReceiveType None ----

/// The peer's end of a client connection, plain or over TLS.
struct Peer {
  TlsPeer Accepted;
  PeerRead Read;
  std::function<void(const std::string&)> Write;
};

/// Accepts the client's connection (`connect` runs meanwhile) and, over TLS, runs the handshake.
Peer AcceptPeer(const PlainListener& listener, bool tls, const std::function<void()>& connect) {
  Peer peer;
  std::thread server([&] {
    peer.Accepted.Fd = listener.Accept();
    if (tls) peer.Accepted.Handshake();
  });
  connect();
  server.join();
  if (tls) {
    EXPECT_TRUE(peer.Accepted.Session) << ExceptionMessage(peer.Accepted.Error);
    TlsSession* session = peer.Accepted.Session.get();
    peer.Read = ReaderOf(*session);
    peer.Write = [session](const std::string& text) { session->Write(TextBytes(text)); };
  } else {
    int fd = peer.Accepted.Fd.Get();
    peer.Read = ReaderOf(fd);
    peer.Write = [fd](const std::string& text) { WriteAll(fd, TextBytes(text)); };
  }
  return peer;
}

class TcpClientStreamTest : public ::testing::TestWithParam<bool> {};

TEST_P(TcpClientStreamTest, IsTheConnectionForAnOwnerThatReadsItself) {
  const bool tls = GetParam();
  PlainListener listener;
  Observed observed(listener.Host(), {}, [&](CorvaneConfig& config) {
    SetReceiveType(config, ReceiveType::None);
    if (tls) config.SetValue(CorvaneConfigExtension::SslOptionProperty(), TrustingOption("localhost"));
  });
  Peer peer = AcceptPeer(listener, tls, [&] { observed.Client->Connect(); });
  auto stream = observed.Client->GetStream();
  EXPECT_EQ(observed.Client->GetStream(), stream);  // kept
  EXPECT_FALSE(stream->CanSeek());
  EXPECT_THROW(stream->Length(), NotSupportedException);

  peer.Write("hello");
  EXPECT_EQ(ReadText(*stream, 5), "hello");
  stream->Write(TextBytes("stream,"));
  DefaultSend(*observed.Client, "raw");
  EXPECT_EQ(AsText(ReadExactly(peer.Read, 10)), "stream,raw");
  {
    std::lock_guard lock(observed.Changed.Mutex());
    EXPECT_TRUE(observed.Bodies.empty()) << "a receive loop read the stream";
  }

  // A read that waits on another thread wakes at the close with the end of the stream.
  auto reading = RunOnPool([stream] {
    uint8_t byte = 0;
    return stream->Read(std::span(&byte, 1));
  });
  EXPECT_FALSE(reading.WaitFor(50ms));
  observed.Client->Close();
  EXPECT_EQ(reading.Get(), 0);
  uint8_t byte = 0;
  EXPECT_THROW(stream->Read(std::span(&byte, 1)), ObjectDisposedException);
  EXPECT_THROW(observed.Client->GetStream(), NotConnectedException);
  EXPECT_EQ(observed.DisconnectCount(), 1u);
}

TEST(TcpClientStreamTest, IsRefusedOfflineAndToAReceiveLoop) {
  PlainListener listener;
  Observed none(listener.Host(), {},
                [](CorvaneConfig& config) { SetReceiveType(config, ReceiveType::None); });
  EXPECT_THROW(none.Client->GetStream(), NotConnectedException);
  Observed automatic(listener.Host());
  automatic.Client->Connect();
  auto peer = listener.Accept();
  EXPECT_THROW(automatic.Client->GetStream(), InvalidOperationException);
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, TcpClientStreamTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tls" : "Plain"; });

}  // namespace
}  // namespace Corvane
