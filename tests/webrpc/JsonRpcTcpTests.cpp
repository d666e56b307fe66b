#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/webrpc/jsonrpc/JsonObjectCutter.h>
#include <corvane/webrpc/jsonrpc/JsonRpcClient.h>

#include "WebRpcServers.h"
#include "core/FileTestSupport.h"

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;

/// A plain socket that speaks JSON-RPC text, as a peer we did not write would.
class TextPeer {
 public:
  explicit TextPeer(int port) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  ~TextPeer() { ::close(m_fd); }
  TextPeer(const TextPeer&) = delete;
  TextPeer& operator=(const TextPeer&) = delete;

  void Write(const std::string& text) const {
    ASSERT_EQ(::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
  }
  /// What arrives until `count` complete objects are in, or until `timeout` passes quietly.
  std::vector<std::string> Read(size_t count, std::chrono::milliseconds timeout = 5s) {
    std::vector<std::string> texts;
    while (texts.size() < count) {
      pollfd entry{m_fd, POLLIN, 0};
      if (::poll(&entry, 1, static_cast<int>(timeout.count())) != 1) break;
      char buffer[4096];
      ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      for (auto& text : m_cutter.Feed({reinterpret_cast<const uint8_t*>(buffer), static_cast<size_t>(n)}))
        texts.push_back(std::move(text));
    }
    return texts;
  }

 private:
  int m_fd;
  JsonObjectCutter m_cutter{1 << 20};
};

struct JsonRpcTcp : ::testing::Test {
  std::shared_ptr<JsonRpcClient> Connect() {
    auto config = std::make_shared<CorvaneConfig>();
    SetRemoteIPHost(*config, IPHost(Service.Host()));
    return BuildWithJsonRpcClient(config);
  }

  JsonRpcTcpService Service;
};

TEST_F(JsonRpcTcp, OurClientCallsOurService) {
  auto client = Connect();
  EXPECT_EQ(client->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 2, 3), 5);
  EXPECT_EQ(client->Invoke<std::string>("calculator.echo", InvokeOption::WaitInvoke, "你好 {\"}"),
            "你好 {\"}");
  EXPECT_EQ(client->Invoke<Point>("calculator.move", InvokeOption::WaitInvoke, Point{1, 2}, 5),
            (Point{6, 2}));
  EXPECT_EQ(client->Invoke<int32_t>("calculator.caller", InvokeOption::WaitInvoke, 9), 9);
  EXPECT_TRUE(Calculator::SawContext.load());
  EXPECT_EQ(client->InvokeAsync<int32_t>("calculator.add", InvokeOption::WaitInvoke, 4, 4).Get(), 8);
  client->Invoke("calculator.touch", InvokeOption::WaitInvoke);
}

TEST_F(JsonRpcTcp, FailuresReachTheCallerAsTheirTexts) {
  auto client = Connect();
  struct Case {
    std::string Key;
    std::vector<int32_t> Arguments;
    std::string Text;
  };
  const Case cases[] = {
      {"calculator.nosuch", {}, "函数未找到"},
      {"calculator.add", {1}, "调用参数计数不匹配"},
      {"calculator.fail", {}, "函数内部异常"},
  };
  for (const auto& c : cases) {
    RpcCall call;
    call.InvokeKey = c.Key;
    for (int32_t argument : c.Arguments) call.Parameters.emplace_back(argument);
    try {
      client->InvokeBoxed(call);
      ADD_FAILURE() << c.Key;
    } catch (const RpcException& e) {
      EXPECT_EQ(e.what(), c.Text) << c.Key;
    }
  }
  Service.Plugin->ActionMap().GetMethodInstance("calculator.add")->SetIsEnable(false);
  EXPECT_THROW(
      {
        try {
          client->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 1, 2);
        } catch (const RpcException& e) {
          EXPECT_STREQ(e.what(), "函数已被禁用");
          throw;
        }
      },
      RpcException);
}

TEST_F(JsonRpcTcp, NotificationsRunButAreNeverAnswered) {
  auto client = Connect();
  int before = Calculator::Touched;
  for (const auto* option : {&InvokeOption::OnlySend, &InvokeOption::WaitSend})
    EXPECT_EQ(client->Invoke<int32_t>("calculator.add", *option, 1, 1), 0);
  client->Invoke("calculator.touch", InvokeOption::OnlySend);
  TextPeer peer(Service.Port());
  peer.Write(R"({"jsonrpc":"2.0","method":"calculator.touch","params":[],"id":null})");
  peer.Write(R"({"jsonrpc":"2.0","method":"calculator.touch"})");
  EXPECT_TRUE(peer.Read(1, 500ms).empty());
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (Calculator::Touched < before + 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(Calculator::Touched, before + 3);
}

TEST_F(JsonRpcTcp, APeerGetsItsIdBackInItsOwnTypeAlsoForJoinedRequests) {
  TextPeer peer(Service.Port());
  // Two requests in one write, a third split in the middle of a text.
  peer.Write(R"({"jsonrpc":"2.0","method":"calculator.add","params":[1,2],"id":7})"
             R"({"jsonrpc":"2.0","method":"calculator.echo","params":{"text":"x"},"id":"a"})"
             R"({"jsonrpc":"2.0","method":"calculator.ec)");
  std::this_thread::sleep_for(50ms);
  peer.Write(R"(ho","params":["}"],"id":[1]})");
  auto replies = peer.Read(3);
  std::sort(replies.begin(), replies.end());
  EXPECT_EQ(replies, (std::vector<std::string>{
                         R"({"jsonrpc":"2.0","result":"x","id":"a"})",
                         R"({"jsonrpc":"2.0","result":"}","id":[1]})",
                         R"({"jsonrpc":"2.0","result":3,"id":7})",
                     }));
}

TEST_F(JsonRpcTcp, ConcurrentCallsAndLargeArgumentsKeepTheirReplies) {
  auto client = Connect();
  std::string large(300000, 'z');
  auto slow = client->InvokeAsync<int32_t>("calculator.sleep", InvokeOption::WaitInvoke, 300);
  std::vector<Task<std::string>> echoes;
  for (int i = 0; i < 8; ++i)
    echoes.push_back(client->InvokeAsync<std::string>("calculator.echo", InvokeOption::WaitInvoke,
                                                      large + std::to_string(i)));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(echoes[i].Get(), large + std::to_string(i));
  EXPECT_EQ(slow.Get(), 300);
}

TEST_F(JsonRpcTcp, ACallWithoutReplyTimesOutAndALaterOneStillWorks) {
  auto client = Connect();
  InvokeOption shortWait(1000ms);
  try {
    client->Invoke<int32_t>("calculator.sleep", shortWait, 2500);
    ADD_FAILURE();
  } catch (const TimeoutException& e) {
    EXPECT_STREQ(e.what(), "等待结果超时");
  }
  EXPECT_EQ(client->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 1, 1), 2);
}

TEST_F(JsonRpcTcp, ASendFailureOrAStoppedTokenFailsTheCall) {
  auto client = Connect();
  client->Close();
  EXPECT_ANY_THROW(client->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 1, 1));
  std::stop_source stop;
  stop.request_stop();
  InvokeOption stopped(5000ms, FeedbackType::WaitInvoke, SerializationType::FastBinary, stop.get_token());
  EXPECT_THROW(client->Invoke<int32_t>("calculator.add", stopped, 1, 1), OperationCanceledException);
}

TEST_F(JsonRpcTcp, TheShellIsTheInnerClientForEverythingButTheCalls) {
  JsonRpcClient bare;
  EXPECT_THROW((void)bare.IP(), InvalidOperationException);
  EXPECT_THROW((void)bare.Connected(), InvalidOperationException);
  EXPECT_FALSE(bare.Online());
  EXPECT_FALSE(bare.CanSend());
  EXPECT_EQ(bare.Logger(), nullptr);

  auto client = std::make_shared<JsonRpcClient>();
  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, IPHost(Service.Host()));
  client->Setup(config);
  std::promise<void> connected;
  client->Connected().Add([&](ITcpClient& sender, MsgEventArgs&) {
    EXPECT_EQ(&sender, client->Client().get());
    connected.set_value();
  });
  client->Connect();
  ASSERT_EQ(connected.get_future().wait_for(5s), std::future_status::ready);

  const ITcpClient& inner = *client->Client();
  EXPECT_TRUE(client->Online());
  EXPECT_TRUE(client->CanSend());
  EXPECT_TRUE(client->IsClient());
  EXPECT_EQ(client->IP(), inner.IP());
  EXPECT_EQ(client->Port(), Service.Port());
  EXPECT_EQ(client->Config(), config);
  EXPECT_EQ(client->RemoteIPHost()->Host(), Service.Host());
  EXPECT_EQ(client->BufferLength(), inner.BufferLength());
  EXPECT_EQ(client->DataHandlingAdapter(), inner.DataHandlingAdapter());
  EXPECT_EQ(client->PluginsManager(), inner.PluginsManager());
  EXPECT_EQ(client->Container(), inner.Container());

  // Values set on the shell are the inner client's, and the other way round.
  static const auto& mark = DependencyProperty<int32_t>::Register<JsonRpcTcp>("ShellMark", 0);
  client->SetValue(mark, 7);
  EXPECT_EQ(dynamic_cast<IDependencyObject&>(*client->Client()).GetValue(mark), 7);
  EXPECT_TRUE(client->HasValue(mark));
  client->RemoveValue(mark);
  EXPECT_EQ(client->GetValue(mark), 0);

  // A raw send through the shell reaches the service as a request of its own.
  const std::string notification = R"({"jsonrpc":"2.0","method":"calculator.touch","params":[],"id":null})";
  const int before = Calculator::Touched;
  client->Send(std::span(reinterpret_cast<const uint8_t*>(notification.data()), notification.size()));
  EXPECT_TRUE(WaitUntil([&] { return Calculator::Touched == before + 1; }));
  EXPECT_EQ(client->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 1, 2), 3);

  std::promise<void> disconnected;
  client->Disconnected().Add([&](ITcpClientBase&, DisconnectEventArgs&) { disconnected.set_value(); });
  client->Close("done");
  ASSERT_EQ(disconnected.get_future().wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(client->Online());
}

struct NamedClient : JsonRpcClient {
  // Out of line: g++ 12 misreads the inlined construction of the virtual bases as out of bounds.
  [[gnu::noinline]] NamedClient() {}
  std::string Name = "named";
};

TEST_F(JsonRpcTcp, TheBuilderMakesTheClientTypeItIsGiven) {
  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, IPHost(Service.Host()));
  std::shared_ptr<NamedClient> client = BuildWithJsonRpcClient<NamedClient>(config);
  EXPECT_EQ(client->Name, "named");
  EXPECT_EQ(client->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 2, 2), 4);
}

TEST_F(JsonRpcTcp, ATakenKeyIsRefusedAndUnregisteringTheRefusedServerKeepsTheOther) {
  EXPECT_THROW(RegisterServer<Rival>(*Service.Store), std::exception);
  EXPECT_EQ(UnregisterServer<Rival>(*Service.Store), 0);
  auto method = Service.Plugin->ActionMap().GetMethodInstance("calculator.add");
  ASSERT_TRUE(method);
  EXPECT_EQ(method->ServerType().FullName(), "Calculator");
  EXPECT_THROW(JsonRpcParserPlugin::Create(Service.Store), std::exception);
}

}  // namespace
}  // namespace Corvane::Testing
