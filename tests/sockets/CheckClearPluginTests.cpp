/*
 * Runs the idle-connection sweep inside a live service and checks which raw peers it closes, with
 * which message, and how it ends. The tests build the plugin with a sweep period, set the idle
 * limit separately, and add it to the service's configuration before the start. Results are seen
 * from outside, through the peer's socket, the recorded events and the connection count. The later
 * tests end the sweep through the plugin, through the service, and from the sweep's own thread.
 */
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <corvane/sockets/plugins/CheckClearPlugin.h>
#include <corvane/sockets/plugins/SocketPluginsManagerExtension.h>

#include "ServiceTestSupport.h"

namespace Corvane {
namespace {

using namespace std::chrono_literals;
using Testing::EventuallyTrue;
using Testing::RunningService;
using Testing::UniqueFd;

/// A service whose configuration carries `plugin`.
std::unique_ptr<RunningService<>> ServiceWith(const std::shared_ptr<CheckClearPlugin>& plugin) {
  // The plugin is shared with the caller, who can still dispose or inspect it while the service
  // runs.
  return std::make_unique<RunningService<>>([&](CorvaneConfig& config) {
    config.UsePlugin();
    config.PluginsManager()->Add(plugin);
  });
}

struct SweepCase {
  CheckClearType Type;
  // The directions are the service's own: what the chatty peer sends counts as received. Watching
  // sends alone therefore finds it idle, while the other two kinds see its traffic.
  bool ClosesTheChattyOne;
  const char* Text;
};

class CheckClearSweep : public testing::TestWithParam<SweepCase> {};

// The service never sends; one peer sends steadily, the other stays silent.
TEST_P(CheckClearSweep, ClosesConnectionsIdleInTheWatchedDirection) {
  const SweepCase& sweep = GetParam();
  auto plugin = std::make_shared<CheckClearPlugin>(20ms);
  // The talker's 20 ms pauses stay far below the 250 ms limit, so a chatty connection is not taken
  // for idle between two sends.
  plugin->SetCheckClearType(sweep.Type).SetDuration(250ms);
  auto host = ServiceWith(plugin);
  const auto begun = std::chrono::steady_clock::now();
  // Connected first, because the event checked below names the silent connection as client 1.
  UniqueFd silent = Testing::ConnectRaw(false, host->Port());
  UniqueFd chatty = Testing::ConnectRaw(false, host->Port());
  // Declared after `chatty`, so it is stopped and joined before the descriptor closes.
  // MSG_NOSIGNAL turns a send on a closed connection into an error that ends the loop instead of a
  // signal that ends the process.
  std::jthread talker([fd = chatty.Get()](std::stop_token stop) {
    while (!stop.stop_requested() && ::send(fd, "x", 1, MSG_NOSIGNAL) == 1) std::this_thread::sleep_for(20ms);
  });

  ASSERT_TRUE(Testing::EndedByPeer(silent.Get()));
  // `begun` was read before connecting, so a connection that was idle for the full limit cannot
  // end earlier than this.
  EXPECT_GE(std::chrono::steady_clock::now() - begun, 250ms);
  EXPECT_TRUE(host->Events->WaitFor("disconnected 1 " + std::string(sweep.Text)));
  if (sweep.ClosesTheChattyOne) {
    EXPECT_TRUE(Testing::EndedByPeer(chatty.Get()));
  } else {
    // More than twice the limit, so the chatty connection outlives several chances to be closed
    // and is the one still counted.
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(host->Service->Count(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Types, CheckClearSweep,
    testing::Values(SweepCase{CheckClearType::OnlySend, true, "超时无数据Send交互，主动断开连接"},
                    SweepCase{CheckClearType::OnlyReceive, false, "超时无数据Receive交互，主动断开连接"},
                    SweepCase{CheckClearType::All, false, "超时无数据交互，主动断开连接"}));

TEST(CheckClearPlugin, RefusesDurationsThatAreNoTimeAndKeepsTheOldOne) {
  CheckClearPlugin plugin;
  EXPECT_EQ(plugin.Duration(), 60s);
  EXPECT_EQ(plugin.CheckClearType(), CheckClearType::All);
  // The largest value is refused as well as zero and the negative ones, although it is positive.
  for (auto duration : {0ms, -5ms, std::chrono::milliseconds::max(), std::chrono::milliseconds::min()}) {
    try {
      plugin.SetDuration(duration);
      ADD_FAILURE() << duration.count();
    } catch (const ArgumentException& e) {
      EXPECT_STREQ(e.what(), "设置的时间必须为有效值。");
    }
  }
  EXPECT_EQ(plugin.Duration(), 60s);
}

TEST(CheckClearPlugin, IsOnePerManagerAndBuiltThroughTheContainer) {
  CorvaneConfig config;
  auto plugin = UseCheckClear(*config.PluginsManager());
  ASSERT_NE(plugin, nullptr);
  // The container must give out the very instance that the manager holds, not a second one.
  EXPECT_EQ(Resolve<CheckClearPlugin>(*config.Container()), plugin);
  try {
    UseCheckClear(*config.PluginsManager());
    ADD_FAILURE();
  } catch (const InvalidOperationException& e) {
    EXPECT_STREQ(e.what(), "插件CheckClearPlugin不能重复使用。");
  }
}

TEST(CheckClearPlugin, DisposeEndsTheSweepAtOnceAndClosesNothingAfterwards) {
  auto plugin = std::make_shared<CheckClearPlugin>(60s);
  plugin->SetDuration(1ms);
  auto host = ServiceWith(plugin);
  const auto begun = std::chrono::steady_clock::now();
  // The sweep period is 60 s, so returning within a second means that Dispose interrupts the wait
  // instead of sitting it out.
  plugin->Dispose();
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 1s);

  UniqueFd peer = Testing::ConnectRaw(false, host->Port());
  ASSERT_TRUE(EventuallyTrue([&] { return host->Service->Count() == 1; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(host->Service->Count(), 1u);
}

TEST(CheckClearPlugin, DisposingTheServiceEndsTheSweepAtOnce) {
  auto plugin = std::make_shared<CheckClearPlugin>(60s);
  auto host = ServiceWith(plugin);
  const auto begun = std::chrono::steady_clock::now();
  // Reaches the plugin through the service: it ends up disposed although the test never disposes
  // it directly.
  host->Service->Dispose();
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 1s);
  EXPECT_TRUE(plugin->DisposedValue());
}

// The service's only handle goes away in a disconnect handler that the sweep runs, so the sweep's
// own hold is the last one, and the service ends on the sweep's thread.
TEST(CheckClearPlugin, ASweepThatHoldsTheLastHandleOfItsServiceLetsItEndOnTheSweepThread) {
  auto plugin = std::make_shared<CheckClearPlugin>(10ms);
  plugin->SetDuration(30ms);
  auto config = std::make_shared<CorvaneConfig>();
  SetListenIPHosts(*config, {IPHost("127.0.0.1", 0)});
  config->UsePlugin();
  config->PluginsManager()->Add(plugin);
  auto service = std::make_shared<TcpService>();
  // The handler captures this box and not the service, since a service held by its own handler
  // would keep itself alive. Resetting the inner pointer drops the handle while the box lives on.
  auto only = std::make_shared<std::shared_ptr<TcpService>>(service);
  auto sweepThread = std::make_shared<std::atomic<std::thread::id>>();
  service->Disconnected().Add([only, sweepThread](SocketClient&, DisconnectEventArgs&) {
    *sweepThread = std::this_thread::get_id();
    only->reset();
  });
  service->Setup(config);
  service->Start();
  // Read now, because the test gives up its own handle two lines further on. The port was given as
  // 0, so the system picks it at the start.
  const int port = service->Monitors().at(0).EndPoint().Port;
  std::weak_ptr<TcpService> watched = service;
  service.reset();

  UniqueFd idle = Testing::ConnectRaw(false, port);
  ASSERT_TRUE(Testing::EndedByPeer(idle.Get()));
  ASSERT_TRUE(EventuallyTrue([&] { return watched.expired(); }));
  // Shows that the handler ran on another thread than the test's.
  EXPECT_NE(sweepThread->load(), std::this_thread::get_id());
  // The listener closes with the service (its accept loop lets go of it a moment later), and the
  // sweep that ended it is gone.
  EXPECT_TRUE(EventuallyTrue([port] {
    // A fresh socket for each try, closed at the end of the lambda, so an earlier attempt cannot
    // affect the next one.
    UniqueFd late(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_storage address;
    socklen_t length = Testing::LoopbackAddress(false, port, address);
    return ::connect(late.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0;
  }));
  const auto begun = std::chrono::steady_clock::now();
  plugin->Dispose();
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 1s);
}

}  // namespace
}  // namespace Corvane
