#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include <app/discovery/UdpConnect.h>
#include <app/support/WaitFor.h>

namespace Castwell {
namespace {

using namespace std::chrono_literals;
using Castwell::Testing::WaitFor;

struct Received {
  std::mutex Mutex;
  std::vector<std::string> Texts;
  std::vector<Corvane::IPEndPoint> Senders;

  void Subscribe(UdpConnect& connect) {
    connect.OnReceiveData().Add([this](const std::string& text, const Corvane::IPEndPoint& sender) {
      std::lock_guard lock(Mutex);
      Texts.push_back(text);
      Senders.push_back(sender);
    });
  }
  size_t Count() {
    std::lock_guard lock(Mutex);
    return Texts.size();
  }
};

Corvane::IPEndPoint LoopbackOf(const UdpConnect& connect) {
  return Corvane::IPEndPoint::Create("127.0.0.1", connect.LocalEndPoint().value().Port);
}

TEST(UdpConnectTest, SendsEachTextAsOneDatagramAndReceivesItWhole) {
  UdpConnect receiver("", 0, true);
  UdpConnect sender("ignored", 0, true);
  Received got;
  got.Subscribe(receiver);

  sender.SendData("播放-orvix-play", LoopbackOf(receiver));
  sender.SendData("second", LoopbackOf(receiver));
  ASSERT_TRUE(WaitFor([&] { return got.Count() == 2; }));
  EXPECT_EQ(got.Texts[0], "播放-orvix-play");
  EXPECT_EQ(got.Texts[1], "second");
  EXPECT_EQ(got.Senders[0].Port, LoopbackOf(sender).Port);
}

TEST(UdpConnectTest, AnUnboundSenderNeverReceives) {
  UdpConnect unbound("", 0, false);
  UdpConnect peer("", 0, true);
  Received got;
  got.Subscribe(unbound);
  EXPECT_FALSE(unbound.LocalEndPoint().has_value());
  unbound.SendData("ping", LoopbackOf(peer));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(got.Count(), 0u);
}

TEST(UdpConnectTest, ReleasingTwiceIsHarmlessAndEndsReception) {
  UdpConnect receiver("", 0, true);
  UdpConnect sender("", 0, false);
  Received got;
  got.Subscribe(receiver);
  auto target = LoopbackOf(receiver);
  receiver.Dispose();
  receiver.Close();
  sender.SendData("late", target);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(got.Count(), 0u);
  EXPECT_THROW(receiver.SendData("x", target), Corvane::ObjectDisposedException);
}

}  // namespace
}  // namespace Castwell
