/*
 * Breaks connections between a client and a running service and checks when the reconnection
 * plugin acts, how it pauses, and when it stops. Some tests give the plugin their own function and
 * count its calls; others choose a ready policy through UseReconnection and watch connects, logged
 * errors or callback lines. Reconnection runs in the background, so a test first waits for the
 * expected event and then sleeps a little where it has to show that nothing more follows. The
 * disposal tests hold a weak pointer to something the plugin's function owns and take its expiry
 * as the sign that the task has ended.
 */
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <corvane/sockets/plugins/ReconnectionPlugin.h>
#include <corvane/sockets/plugins/SocketPluginsManagerExtension.h>

#include "ServiceTestSupport.h"

namespace Corvane {
namespace {

using namespace std::chrono_literals;
using Testing::EventuallyTrue;
using Testing::Observed;
using Testing::RecordingLog;
using Testing::RunningService;
using Counter = std::shared_ptr<std::atomic<int>>;

/// A client of `host` whose configuration enables plugins and gets `install`ed ones.
std::unique_ptr<Observed> ClientOf(const RunningService<>& host,
                                   const std::function<void(CorvaneConfig&)>& install) {
  // The installer runs while the client is being configured, so its plugins are in place before a
  // test calls Connect.
  return std::make_unique<Observed>(host.Host(), DataHandlingAdapterFactory{}, [&](CorvaneConfig& config) {
    config.UsePlugin();
    install(config);
  });
}

// Reports success each time without reconnecting anything, so the counter shows how often the
// plugin asked. The function owns a share of the counter, which keeps it valid for a call on
// another thread.
std::shared_ptr<ReconnectionPlugin<ITcpClient>> Counting(const Counter& calls) {
  return std::make_shared<ReconnectionPlugin<ITcpClient>>([calls](ITcpClient&) {
    ++*calls;
    return true;
  });
}

size_t ErrorCount(const RecordingLog& log, const std::string& message) {
  size_t count = 0;
  // Adds 1 for a line only if both the type and the whole message match.
  for (const auto& line : log.Lines()) count += line.Type == LogType::Error && line.Message == message;
  return count;
}

TEST(ReconnectionPlugin, BringsTheClientBackAfterItsServiceStoppedAndStartedAgain) {
  // The port is picked up front so that the restarted service listens where the client keeps
  // trying. The time between Stop and Start may cost several tries 50 ms apart, hence -1 below
  // rather than a small count.
  RunningService<> host({}, Testing::FreePort(SOCK_STREAM));
  auto client = ClientOf(
      host, [](CorvaneConfig& config) { UseReconnection(*config.PluginsManager(), -1, false, 50ms); });
  client->Client->Connect();

  host.Service->Stop();
  ASSERT_TRUE(client->Changed.WaitFor([&] { return client->Disconnects.size() == 1; }));
  // The service ended the connection, so the client sees a break that it did not ask for, which is
  // the kind the plugin acts on.
  EXPECT_FALSE(client->Disconnects[0].Manual);
  host.Service->Start();

  ASSERT_TRUE(client->Changed.WaitFor([&] { return client->Connects == 2; }));
  EXPECT_TRUE(client->Client->Online());
}

TEST(ReconnectionPlugin, OnlyAnUnplannedBreakOfAConnectingClientStartsIt) {
  auto clientCalls = std::make_shared<std::atomic<int>>(0);
  auto serviceCalls = std::make_shared<std::atomic<int>>(0);
  RunningService<> host([&](CorvaneConfig& config) {
    config.UsePlugin();
    config.PluginsManager()->Add(Counting(serviceCalls));
  });
  auto client =
      ClientOf(host, [&](CorvaneConfig& config) { config.PluginsManager()->Add(Counting(clientCalls)); });

  client->Client->Connect();
  client->Client->Close();  // planned: no reconnection; the accepted connection is ignored too
  // Waits until the service has seen the first connection end. That break is unplanned from the
  // service's side, so its plugin has had a reason to act and must still ignore an accepted
  // connection.
  ASSERT_TRUE(host.Events->WaitFor("disconnected 1 远程主机主动断开连接"));
  client->Client->Connect();
  // The second connection has ID 2. Closing it at the service is planned there but unplanned for
  // the client, so only the client's counter moves.
  host.Client("2")->Close();

  ASSERT_TRUE(EventuallyTrue([&] { return *clientCalls == 1; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(*clientCalls, 1);
  EXPECT_EQ(*serviceCalls, 0);
}

TEST(ReconnectionPlugin, PausesAfterAFailureAndDisposingTheClientEndsThePause) {
  RunningService<> host;
  auto calls = std::make_shared<std::atomic<int>>(0);
  // Tracks the counter without owning it. Once the test drops its own pointer, only the plugin's
  // function keeps the counter alive.
  std::weak_ptr<std::atomic<int>> held = calls;
  auto client = ClientOf(host, [&](CorvaneConfig& config) {
    config.PluginsManager()->Add(
        std::make_shared<ReconnectionPlugin<ITcpClient>>([calls](ITcpClient&) -> bool {
          // Each call fails by throwing. With no return statement to deduce from, the lambda has
          // to state its bool result.
          ++*calls;
          throw InvalidOperationException("不行");
        }));
  });
  client->Client->Connect();
  host.Client("1")->Close();
  ASSERT_TRUE(EventuallyTrue([&] { return *calls == 1; }));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(*calls, 1);  // no spinning: the next call waits a second

  calls.reset();
  const auto begun = std::chrono::steady_clock::now();
  client.reset();  // disposes the client, and with it its plugins
  // The function (and what it holds) goes with the task that slept.
  ASSERT_TRUE(EventuallyTrue([&] { return held.expired(); }));
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 900ms);
}

TEST(ReconnectionPlugin, TheCountedPolicyLogsEachFailureAndGivesUpAfterItsTries) {
  RunningService<> host;
  auto log = std::make_shared<RecordingLog>();
  auto client = ClientOf(host, [&](CorvaneConfig& config) {
    RegisterSingleton<ILog>(*config.Container(), log);
    UseReconnection(*config.PluginsManager(), 2, true, 20ms);
  });
  client->Client->Connect();
  host.Service->Stop();

  ASSERT_TRUE(EventuallyTrue([&] { return ErrorCount(*log, "断线重连失败。") == 2; }));
  // At 20 ms between tries this leaves time for several more, so a count that stays at 2 shows
  // that the policy gave up.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(ErrorCount(*log, "断线重连失败。"), 2u);
  EXPECT_FALSE(client->Client->Online());
}

TEST(ReconnectionPlugin, DisposingTheClientEndsAPolicyThatSleepsBetweenTries) {
  RunningService<> host;
  auto log = std::make_shared<RecordingLog>();
  // Owned by the callback passed to the policy once the test lets go of it, so its expiry shows
  // that the policy itself is gone.
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> held = token;
  auto client = ClientOf(host, [&](CorvaneConfig& config) {
    RegisterSingleton<ILog>(*config.Container(), log);
    UseReconnection(*config.PluginsManager(), -1, true, 60s, [token](ITcpClient&) {});
  });
  token.reset();
  client->Client->Connect();
  host.Service->Stop();
  // One logged failure means that the first try is over and the 60 s pause is next. Only disposal
  // can end that within the limit checked below.
  ASSERT_TRUE(EventuallyTrue([&] { return ErrorCount(*log, "断线重连失败。") == 1; }));

  const auto begun = std::chrono::steady_clock::now();
  client.reset();
  ASSERT_TRUE(EventuallyTrue([&] { return held.expired(); }));
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 1s);
}

TEST(ReconnectionPlugin, TheCallbackPolicyAsksAfterEachFailedTry) {
  RunningService<> host;
  auto attempts = std::make_shared<Testing::Lines>();
  auto client = ClientOf(host, [&](CorvaneConfig& config) {
    UseReconnection(
        *config.PluginsManager(), 20ms,
        [attempts](ITcpClient&, int32_t attempt, std::exception_ptr failure) {
          attempts->Add(std::to_string(attempt) + (failure ? " failed" : ""));
          // Attempts count from 1: the first two answers are true and ask for another try, the
          // third is false and ends it, which gives exactly three lines.
          return attempt < 3;
        },
        nullptr);
  });
  client->Client->Connect();
  host.Service->Stop();

  ASSERT_TRUE(attempts->WaitForCount(3));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(attempts->All(), (std::vector<std::string>{"1 failed", "2 failed", "3 failed"}));
}

TEST(ReconnectionPlugin, IsOnePerManagerAndRunsAfterEveryOtherPlugin) {
  CorvaneConfig config;
  UseReconnection(*config.PluginsManager());
  auto plugins = config.PluginsManager()->Plugins();
  ASSERT_EQ(plugins->size(), 1u);
  // Plugins with a higher order run first, so the smallest value puts this one last.
  EXPECT_EQ(plugins->front()->Order(), INT32_MIN);
  // The other overload is refused as well: the manager already holds a reconnection plugin,
  // whichever policy it was given.
  EXPECT_THROW(UseReconnection(*config.PluginsManager(), 50ms, nullptr, nullptr), InvalidOperationException);
}

}  // namespace
}  // namespace Corvane
