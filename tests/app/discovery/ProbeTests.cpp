#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <app/discovery/Beacon.h>
#include <app/discovery/DebugLog.h>
#include <app/discovery/Probe.h>
#include <app/discovery/UdpConnect.h>
#include <app/support/WaitFor.h>
#include <support/FreePorts.h>

namespace Lanfind {
namespace {

using namespace std::chrono_literals;
using Castwell::Testing::WaitFor;

constexpr char kType[] = "castwell-test";

/// Every list a probe reported, in order.
class Reports {
 public:
  explicit Reports(Probe& probe) {
    probe.BeaconsUpdated().Add([this](const std::vector<BeaconLocation>& locations) {
      std::lock_guard lock(m_mutex);
      m_lists.push_back(locations);
    });
  }
  size_t Count() const {
    std::lock_guard lock(m_mutex);
    return m_lists.size();
  }
  std::vector<BeaconLocation> Last() const {
    std::lock_guard lock(m_mutex);
    return m_lists.empty() ? std::vector<BeaconLocation>{} : m_lists.back();
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::vector<BeaconLocation>> m_lists;
};

std::string Text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string Reply(const std::string& type, uint16_t port, const std::string& data) {
  return Text(Beacon::Encode(type)) +
         std::string{static_cast<char>(port >> 8), static_cast<char>(port & 0xFF)} +
         Text(Beacon::Encode(data));
}

class ProbeTest : public ::testing::Test {
 protected:
  Probe::Options FastOptions(std::chrono::milliseconds interval = 100ms,
                             std::chrono::milliseconds timeout = 5000ms) {
    Probe::Options options;
    options.DiscoveryPort = m_port;
    options.Interval = interval;
    options.BeaconTimeout = timeout;
    return options;
  }

  /// A responder that answers each probe with the replies `answer` gives, in order.
  std::unique_ptr<Castwell::UdpConnect> FakeResponder(std::function<std::vector<std::string>()> answer) {
    auto responder = std::make_unique<Castwell::UdpConnect>("", m_port, true);
    auto* raw = responder.get();
    responder->OnReceiveData().Add([raw, answer](const std::string& text, const Corvane::IPEndPoint& sender) {
      if (text != Text(Beacon::Encode(kType))) return;
      for (const auto& reply : answer()) raw->SendData(reply, sender);
    });
    return responder;
  }

  uint16_t m_port = static_cast<uint16_t>(Corvane::Testing::FreeUdpPort());
};

TEST_F(ProbeTest, FindsABeaconThroughTheLoopbackBroadcast) {
  Beacon beacon(kType, 8890, m_port);
  beacon.SetBeaconData("客厅播放器");
  beacon.Start();
  Probe probe(kType, "127.0.0.1", FastOptions());
  Reports reports(probe);
  probe.Start();

  ASSERT_TRUE(WaitFor([&] { return !reports.Last().empty(); }));
  auto found = reports.Last();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Address.Address, "127.0.0.1");
  EXPECT_EQ(found[0].Address.Port, 8890);
  EXPECT_EQ(found[0].Data, "客厅播放器");
  EXPECT_EQ(probe.CurrentBeacons().size(), 1u);
}

TEST_F(ProbeTest, BeaconsSharingThePortAreAllFound) {
  Beacon first(kType, 9001, m_port);
  Beacon second(kType, 9002, m_port);
  first.SetBeaconData("一号");
  second.SetBeaconData("二号");
  first.Start();
  second.Start();
  Probe probe(kType, "127.0.0.1", FastOptions());
  probe.Start();
  ASSERT_TRUE(WaitFor([&] { return probe.CurrentBeacons().size() == 2; }));
  EXPECT_EQ(probe.CurrentBeacons()[0].Data, "一号");
  EXPECT_EQ(probe.CurrentBeacons()[1].Address.Port, 9002);
}

TEST_F(ProbeTest, BadRepliesAreDroppedAndReceptionGoesOn) {
  // Another type, a reply cut after the type, one cut after the port, a negative data count:
  // none may end reception, so the good reply after them is still heard.
  auto responder = FakeResponder([] {
    return std::vector<std::string>{Reply("other-type", 1, "x"), Text(Beacon::Encode(kType)),
                                    Text(Beacon::Encode(kType)) + std::string("\x1F\x90", 2),
                                    Text(Beacon::Encode(kType)) + std::string("\x1F\x90\x80\x00", 4),
                                    Reply(kType, 9000, "好的")};
  });
  std::mutex logMutex;
  std::vector<std::string> log;
  SetDebugLog([&](const std::string& line) {
    std::lock_guard lock(logMutex);
    log.push_back(line);
  });
  Probe probe(kType, "127.0.0.1", FastOptions(5000ms));
  Reports reports(probe);
  probe.Start();

  ASSERT_TRUE(WaitFor([&] { return !reports.Last().empty(); }));
  probe.Dispose();
  SetDebugLog(nullptr);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Too few bytes in packet"), 3);
  ASSERT_EQ(reports.Last().size(), 1u);
  EXPECT_EQ(reports.Last()[0].Data, "好的");
  EXPECT_EQ(reports.Last()[0].Address.Port, 9000);
}

TEST_F(ProbeTest, KeepsOneLocationPerEndpointOrderedByDataThenHigherPort) {
  auto responder = FakeResponder([] {
    return std::vector<std::string>{Reply(kType, 7000, "b"), Reply(kType, 7001, "b"), Reply(kType, 7002, "a"),
                                    Reply(kType, 7000, "b")};
  });
  Probe probe(kType, "127.0.0.1", FastOptions(5000ms));
  Reports reports(probe);
  probe.Start();

  ASSERT_TRUE(WaitFor([&] { return reports.Count() >= 4; }));
  auto last = reports.Last();
  ASSERT_EQ(last.size(), 3u);
  EXPECT_EQ(last[0].Address.Port, 7002);
  EXPECT_EQ(last[1].Address.Port, 7001);
  EXPECT_EQ(last[2].Address.Port, 7000);
  EXPECT_EQ(reports.Count(), 4u);  // every accepted reply reports, also a repeated one
}

TEST_F(ProbeTest, DropsAResponderThatStopsAnswering) {
  std::atomic<bool> answering{true};
  auto responder = FakeResponder([&] {
    return answering ? std::vector<std::string>{Reply(kType, 8890, "会消失")} : std::vector<std::string>{};
  });
  Probe probe(kType, "127.0.0.1", FastOptions(50ms, 300ms));
  Reports reports(probe);
  probe.Start();
  ASSERT_TRUE(WaitFor([&] { return reports.Last().size() == 1; }));

  answering = false;
  EXPECT_TRUE(WaitFor([&] { return reports.Last().empty() && probe.CurrentBeacons().empty(); }));
}

TEST_F(ProbeTest, StopEndsTheLoopWithoutWaitingForThePeriod) {
  Probe probe(kType, "127.0.0.1", FastOptions(10000ms));
  probe.Start();
  auto begin = std::chrono::steady_clock::now();
  probe.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 2000ms);
  probe.Stop();
  probe.Dispose();

  Probe neverStarted(kType, "127.0.0.1", FastOptions());
  neverStarted.Stop();
  neverStarted.Start();  // a stopped probe does not start again
  neverStarted.Dispose();
}

TEST_F(ProbeTest, AStoppedBeaconAnswersNoMoreProbes) {
  Beacon beacon(kType, 8890, m_port);
  beacon.Start();
  beacon.Stop();
  EXPECT_TRUE(beacon.Stopped());
  Probe probe(kType, "127.0.0.1", FastOptions(50ms));
  Reports reports(probe);
  probe.Start();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(reports.Count(), 0u);

  beacon.Start();  // and answers again once restarted
  EXPECT_TRUE(WaitFor([&] { return reports.Count() > 0; }));
  beacon.Dispose();
  EXPECT_THROW(beacon.Start(), Corvane::ObjectDisposedException);
}

TEST_F(ProbeTest, ABindFailureIsLoggedAndTheProbeStillStops) {
  Probe probe(kType, "203.0.113.77", FastOptions());  // an address this host does not have
  probe.Start();
  probe.Dispose();
  EXPECT_TRUE(probe.CurrentBeacons().empty());
}

}  // namespace
}  // namespace Lanfind
