#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <corvane/core/Exceptions.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/rpc/plugins/CorvaneRpcHeartbeatPlugin.h>
#include <corvane/sockets/plugins/TcpPluginBase.h>

#include "TcpRpcFixture.h"

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kHeartbeatClosed = "自动心跳失败次数达到最大，已断开连接。";

// Counts the pings a service receives and, once deaf, swallows every frame, as a peer that has
// stopped answering.
class DeafeningPlugin : public TcpPluginBase<> {
 public:
  void OnReceivedData(ITcpClientBase& /*client*/, ReceivedDataEventArgs& e) override {
    const ByteBlock& block = *e.ByteBlock;
    const auto protocol = static_cast<int16_t>(block.Buffer()[0] | block.Buffer()[1] << 8);
    if (protocol == CorvaneRpcUtility::P_2_Ping_Request) Pings.fetch_add(1);
    if (Deaf.load()) e.Handled = true;
  }

  std::atomic<bool> Deaf{false};
  std::atomic<int> Pings{0};
};

struct HeartbeatHost {
  HeartbeatHost()
      : Service([this](CorvaneConfig& config) {
          config.UsePlugin();
          config.PluginsManager()->Add(Ears);
        }) {}

  /// A client with a heartbeat of `interval` whose pings wait 100 ms.
  std::shared_ptr<TcpCorvaneRpcClient> NewClient(std::chrono::milliseconds interval, int32_t maxFailCount) {
    auto client = Service.NewClient([&](CorvaneConfig& config) {
      config.UsePlugin();
      Heartbeat = UseCorvaneRpcHeartbeat<TcpCorvaneRpcClient>(*config.PluginsManager());
      Heartbeat->SetInterval(interval).SetMaxFailCount(maxFailCount).SetPingTimeout(100ms);
    });
    client->Disconnected().Add([this](ITcpClientBase&, DisconnectEventArgs& e) {
      {
        std::lock_guard lock(m_mutex);
        m_closes.push_back({e.Message, Ears->Pings.load()});
      }
      m_closed.notify_all();
    });
    return client;
  }

  /// The `n`th close (from 1): its message and how many pings the service had received by then.
  std::optional<std::pair<std::string, int>> WaitClose(size_t n) {
    std::unique_lock lock(m_mutex);
    if (!m_closed.wait_for(lock, 10s, [&] { return m_closes.size() >= n; })) return std::nullopt;
    return m_closes[n - 1];
  }

  std::shared_ptr<DeafeningPlugin> Ears = std::make_shared<DeafeningPlugin>();
  RpcServiceHost<> Service;
  std::shared_ptr<CorvaneRpcHeartbeatPlugin<TcpCorvaneRpcClient>> Heartbeat;

 private:
  std::mutex m_mutex;
  std::condition_variable m_closed;
  std::vector<std::pair<std::string, int>> m_closes;
};

int HeartbeatThreads() {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == "HeartbeatThread") ++count;
  }
  return count;
}

TEST(CorvaneRpcHeartbeat, ClosesTheConnectionOnceMoreThanMaxFailCountPingsFailed) {
  struct Case {
    int32_t MaxFailCount;
    int ExpectedPings;
  };
  for (Case c : {Case{3, 4}, Case{0, 1}}) {
    SCOPED_TRACE(c.MaxFailCount);
    HeartbeatHost host;
    auto client = host.NewClient(200ms, c.MaxFailCount);
    client->Connect(kConnectTimeout);
    host.Ears->Deaf.store(true);

    auto closed = host.WaitClose(1);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->first, kHeartbeatClosed);
    EXPECT_EQ(closed->second, c.ExpectedPings);
    EXPECT_FALSE(client->IsHandshaked());
    client->Dispose();
  }
}

TEST(CorvaneRpcHeartbeat, AConnectionWithTrafficIsNeverPinged) {
  HeartbeatHost host;
  auto client = host.NewClient(200ms, 3);
  client->Connect(kConnectTimeout);
  const auto until = std::chrono::steady_clock::now() + 1s;
  while (std::chrono::steady_clock::now() < until) {
    client->Invoke("toolbox.record", InvokeOption::OnlySend, "tick");
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(host.Ears->Pings.load(), 0);
  // Silence is pinged, and a live peer answers.
  std::this_thread::sleep_for(700ms);
  EXPECT_GE(host.Ears->Pings.load(), 1);
  EXPECT_TRUE(client->IsHandshaked());
  EXPECT_EQ(host.Heartbeat->FailedCount(), 0);
  client->Dispose();
}

TEST(CorvaneRpcHeartbeat, EveryHandshakeStartsTheCountAgain) {
  HeartbeatHost host;
  auto client = host.NewClient(200ms, 1);
  client->Connect(kConnectTimeout);
  host.Ears->Deaf.store(true);
  auto closed = host.WaitClose(1);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->second, 2);
  EXPECT_EQ(host.Heartbeat->FailedCount(), 2);

  // The same client comes back; one failed ping of the new connection no longer closes it.
  host.Ears->Deaf.store(false);
  client->Connect(kConnectTimeout);
  ASSERT_TRUE(client->IsHandshaked());
  EXPECT_EQ(host.Heartbeat->FailedCount(), 0);
  const int before = host.Ears->Pings.load();
  host.Ears->Deaf.store(true);
  auto closedAgain = host.WaitClose(2);
  ASSERT_TRUE(closedAgain);
  EXPECT_EQ(closedAgain->first, kHeartbeatClosed);
  EXPECT_EQ(closedAgain->second - before, 2);
  client->Dispose();
}

TEST(CorvaneRpcHeartbeat, DisposingEndsTheThreadAtOnce) {
  ASSERT_EQ(HeartbeatThreads(), 0);
  HeartbeatHost host;
  auto client = host.NewClient(10s, 3);
  client->Connect(kConnectTimeout);
  EXPECT_EQ(HeartbeatThreads(), 1);

  const auto started = std::chrono::steady_clock::now();
  host.Heartbeat->Dispose();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  EXPECT_EQ(HeartbeatThreads(), 0);
  // Disposed for good: a new handshake starts nothing.
  client->Close("again");
  client->Connect(kConnectTimeout);
  EXPECT_EQ(HeartbeatThreads(), 0);
  client->Dispose();
}

TEST(CorvaneRpcHeartbeat, RefusesIntervalsItCannotSleepAndASecondHeartbeat) {
  auto config = std::make_shared<CorvaneConfig>();
  auto heartbeat = UseCorvaneRpcHeartbeat(*config->PluginsManager());
  EXPECT_EQ(heartbeat->Interval(), 3000ms);
  EXPECT_EQ(heartbeat->MaxFailCount(), 3);
  for (auto interval : {0ms, -5ms, std::chrono::milliseconds::max()}) {
    try {
      heartbeat->SetInterval(interval);
      ADD_FAILURE() << "accepted " << interval.count();
    } catch (const ArgumentOutOfRangeException& e) {
      EXPECT_EQ(std::string(e.what()), "设置的时间必须为有效值。");
    }
  }
  EXPECT_EQ(heartbeat->Interval(), 3000ms);
  EXPECT_THROW(UseCorvaneRpcHeartbeat(*config->PluginsManager()), InvalidOperationException);
}

}  // namespace
}  // namespace Corvane::Testing
