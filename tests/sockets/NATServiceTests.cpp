#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <corvane/sockets/nat/NATService.h>

#include "ServiceTestSupport.h"

namespace Corvane {
namespace {

using namespace std::chrono_literals;
using Testing::EventuallyTrue;
using Testing::RunningService;
using Testing::UniqueFd;

/// Records the targets that went away.
class Relay : public NATService {
 public:
  std::shared_ptr<Testing::Lines> Gone = std::make_shared<Testing::Lines>();

 protected:
  void OnTargetClientDisconnected(NATSocketClient& client, ITcpClient&, DisconnectEventArgs& e) override {
    Gone->Add(client.ID() + " " + e.Message);
  }
};

std::shared_ptr<CorvaneConfig> TargetConfig(const std::string& host) {
  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, host);
  return config;
}

/// A relay with one peer, and two services that the peer's connection can reach as targets.
struct RelayFixture : testing::Test {
  RunningService<Relay, NATSocketClient> RelayHost;
  RunningService<> A;
  RunningService<> B;
  UniqueFd Peer = Testing::ConnectRaw(false, RelayHost.Port());
  std::shared_ptr<NATSocketClient> Nat = RelayHost.Client("1");
};

TEST_F(RelayFixture, RelaysBothWaysBetweenThePeerAndEveryTarget) {
  Nat->AddTargetClient(TargetConfig(A.Host()));
  Nat->AddTargetClientAsync(TargetConfig(B.Host())).Get();
  ASSERT_EQ(Nat->GetTargetClients().size(), 2u);

  Testing::WriteAll(Peer.Get(), Testing::TextBytes("hello"));
  EXPECT_TRUE(A.Events->WaitFor("received 1 hello"));
  EXPECT_TRUE(B.Events->WaitFor("received 1 hello"));
  for (auto* target : {&A, &B}) {
    const std::string text = "from " + std::to_string(target->Port());
    target->Client("1")->Send(Testing::TextBytes(text));
    EXPECT_EQ(Testing::ReadWithin(Peer.Get(), text.size()), text);
  }
}

TEST_F(RelayFixture, ATargetThatEndsLeavesAndThePeersEndTakesTheOthers) {
  auto first = Nat->AddTargetClient(TargetConfig(A.Host()));
  Nat->AddTargetClient(TargetConfig(B.Host()));

  A.Client("1")->Close();
  ASSERT_TRUE(RelayHost.Service->Gone->WaitFor("1 远程终端主动关闭"));
  EXPECT_EQ(Nat->GetTargetClients().size(), 1u);
  EXPECT_FALSE(first->Online());
  EXPECT_TRUE(Nat->Online());

  Peer.Reset();
  EXPECT_TRUE(B.Events->WaitFor("disconnected 1 远程主机主动断开连接"));
  EXPECT_TRUE(EventuallyTrue([&] { return Nat->GetTargetClients().empty(); }));
}

TEST_F(RelayFixture, ATargetThatCannotConnectIsNotKept) {
  RunningService<> closed;
  const std::string host = closed.Host();
  closed.Service->Dispose();
  EXPECT_ANY_THROW(Nat->AddTargetClient(TargetConfig(host)));
  EXPECT_TRUE(Nat->GetTargetClients().empty());
}

TEST_F(RelayFixture, ATargetIsNotKeptWhenEitherEndIsGoneOnceItConnected) {
  // A target whose service drops it at once.
  A.Service->Connected().Add([](SocketClient& client, MsgEventArgs&) { client.Close(); });
  auto dropped = Nat->AddTargetClient(TargetConfig(A.Host()));
  EXPECT_TRUE(EventuallyTrue([&] { return Nat->GetTargetClients().empty(); }));
  EXPECT_FALSE(dropped->Online());

  // A target that connects after the peer has gone.
  Peer.Reset();
  ASSERT_TRUE(RelayHost.Events->WaitFor("disconnected 1 远程主机主动断开连接"));
  auto late = Nat->AddTargetClient(TargetConfig(B.Host()));
  EXPECT_FALSE(late->Online());
  EXPECT_TRUE(Nat->GetTargetClients().empty());
  EXPECT_TRUE(B.Events->WaitFor("disconnected 1 远程主机主动断开连接"));
}

// The target ends inside its own connect, so its break is over before the relay lists it: the
// order that a target dying at once after its connect can take, made certain.
TEST_F(RelayFixture, ATargetThatEndsBeforeItIsListedIsDroppedOnceListed) {
  auto dead = Nat->AddTargetClient(TargetConfig(A.Host()), [](ITcpClient& target) {
    dynamic_cast<TcpClient&>(target).Connected().Add(
        [](ITcpClient& client, MsgEventArgs&) { dynamic_cast<TcpClient&>(client).Close("立即结束"); });
  });
  EXPECT_FALSE(dead->Online());
  EXPECT_TRUE(Nat->GetTargetClients().empty()) << "a listed target that is offline would stay for ever";
  EXPECT_TRUE(dynamic_cast<TcpClient&>(*dead).DisposedValue());
  EXPECT_TRUE(RelayHost.Service->Gone->WaitFor("1 立即结束"));

  // The relay goes on with the next target as usual.
  auto live = Nat->AddTargetClient(TargetConfig(B.Host()));
  EXPECT_TRUE(live->Online());
  EXPECT_EQ(Nat->GetTargetClients().size(), 1u);
}

}  // namespace
}  // namespace Corvane
