/*
 * Exercises a factory that keeps one main client and a pool of transfer clients, against a running
 * service. Transfer clients move between two sets: the created ones, which include those on loan,
 * and the free ones, which are lent first. Closed clients have to leave both sets, whether they
 * are found on return, on lending or by housekeeping. The last tests check that Dispose stops
 * housekeeping and wakes a waiting borrower.
 */
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <corvane/sockets/factory/TcpClientFactory.h>

#include "ServiceTestSupport.h"

namespace Corvane {
namespace {

using namespace std::chrono_literals;
using Testing::EventuallyTrue;
using Testing::RunningService;
using Clock = std::chrono::steady_clock;

/// A factory whose main and transfer clients reach `host`.
std::shared_ptr<TcpClientFactory> FactoryOf(const RunningService<>& host,
                                            std::chrono::milliseconds housekeeping = 1000ms) {
  auto factory = std::make_shared<TcpClientFactory>(housekeeping);
  SetRemoteIPHost(*factory->MainConfig(), host.Host());
  // Keeps its own copy of the address and builds a new configuration at each call, so transfer
  // clients share none.
  factory->SetOnGetTransferConfig([target = host.Host()] {
    auto config = std::make_shared<CorvaneConfig>();
    SetRemoteIPHost(*config, target);
    return config;
  });
  return factory;
}

TEST(TcpClientFactory, ChecksTheMainClientOnceItIsUp) {
  RunningService<> host;
  auto factory = FactoryOf(host);
  // Passing false asks for the state without connecting, so the main client is still offline
  // afterwards.
  Result down = factory->CheckStatus(false);
  EXPECT_EQ(down.ResultCode(), ResultCode::Fail);
  EXPECT_EQ(down.Message(), "未知错误");
  EXPECT_FALSE(factory->MainClient()->Online());

  EXPECT_EQ(factory->CheckStatus().ResultCode(), ResultCode::Success);
  EXPECT_EQ(factory->CheckStatusAsync().Get().ResultCode(), ResultCode::Success);
  EXPECT_TRUE(EventuallyTrue([&] { return host.Service->Count() == 1; }));
  EXPECT_EQ(host.Service->GetIDs(), std::vector<std::string>{"1"});  // the same connection both times

  factory->Dispose();
  EXPECT_FALSE(factory->MainClient()->Online());
  EXPECT_TRUE(host.Events->WaitFor("disconnected 1 远程主机主动断开连接"));
}

TEST(TcpClientFactory, ReportsAMainClientThatCannotConnect) {
  RunningService<> host;
  auto factory = FactoryOf(host);
  // The factory still holds the address, but nothing listens there any more. The failed connect
  // must come back as a result and not as an exception.
  host.Service->Dispose();
  Result result = factory->CheckStatus();
  EXPECT_EQ(result.ResultCode(), ResultCode::Exception);
  EXPECT_FALSE(result.Message().value_or("").empty());
}

TEST(TcpClientFactory, LendsFreeClientsFirstAndWaitsWhenMaxCountAreOut) {
  RunningService<> host;
  auto factory = FactoryOf(host);
  factory->SetMaxCount(2);
  auto first = factory->GetTransferClient();
  auto second = factory->GetTransferClient();
  EXPECT_EQ(factory->GetAvailableCount(), 0);

  // One handed back during the wait is the one lent.
  std::jthread giver([&] {
    std::this_thread::sleep_for(100ms);
    factory->ReleaseTransferClient(first);
  });
  // The five seconds are just an upper bound: the client handed back after about 100 ms has to end
  // the wait.
  EXPECT_EQ(factory->GetTransferClient(5s), first);
  giver.join();

  // Without one, the wait runs out and a further client is made.
  const auto begun = Clock::now();
  // The maximum decides when a borrower waits, not how many clients can exist: after 300 ms a
  // third is made although the maximum is 2.
  auto third = factory->GetTransferClient(300ms);
  EXPECT_GE(Clock::now() - begun, 300ms);
  EXPECT_TRUE(third->Online());
  EXPECT_EQ(factory->CreatedClients().Count(), 3);

  factory->ReleaseTransferClient(factory->MainClient());
  factory->ReleaseTransferClient(second);
  // The main client, which never connected here, adds nothing to the free ones. With 3 made
  // against a maximum of 2 the room left counts as 0 and not -1, so the one free client gives 1.
  EXPECT_EQ(factory->GetAvailableCount(), 1);
  // Closed while already among the free ones, after the check on return, so lending has to look at
  // its state again.
  second->Close();
  factory->ReleaseTransferClient(third);
  auto lent = factory->GetTransferClient();  // the closed one is passed over and dropped
  EXPECT_EQ(lent, third);
  EXPECT_EQ(factory->CreatedClients().Count(), 2);
  EXPECT_FALSE(factory->CreatedClients().Contains(second));
}

TEST(TcpClientFactory, CountsAvailableClientsAndDisposesDeadOnesThatComeBack) {
  RunningService<> host;
  auto factory = FactoryOf(host);
  auto kept = factory->GetTransferClient();
  auto freed = factory->GetTransferClient();
  auto closed = factory->GetTransferClient();
  factory->ReleaseTransferClient(freed);
  EXPECT_EQ(factory->GetAvailableCount(), 8);  // 10 - 3 made + 1 free

  closed->Close();
  // A client that comes back dead is disposed at once and leaves the created set, which goes from
  // 3 to 2.
  factory->ReleaseTransferClient(closed);
  EXPECT_TRUE(closed->DisposedValue());
  EXPECT_EQ(factory->CreatedClients().Count(), 2);

  // Counts the client still on loan as well as the free one, and takes `kept` offline although its
  // borrower never returned it.
  EXPECT_EQ(factory->Clear(), 2);
  EXPECT_TRUE(factory->FreeClients().IsEmpty());
  EXPECT_FALSE(kept->Online());
}

TEST(TcpClientFactory, AFailedTransferClientReachesTheBorrowerAndIsNotKept) {
  RunningService<> host;
  auto factory = FactoryOf(host);
  factory->SetOnGetTransferConfig(nullptr);
  // The borrower sees the original failure, and the client that could not be set up does not use
  // up a place under the maximum.
  EXPECT_THROW(factory->GetTransferClient(), ArgumentNullException);
  EXPECT_EQ(factory->CreatedClients().Count(), 0);
}

TEST(TcpClientFactory, HousekeepingKeepsMinCountFreeClientsWhileTheMainClientLives) {
  RunningService<> host;
  auto factory = FactoryOf(host, 20ms);
  factory->SetMinCount(3);
  ASSERT_EQ(factory->CheckStatus().ResultCode(), ResultCode::Success);
  ASSERT_TRUE(EventuallyTrue([&] { return factory->FreeClients().Count() == 3; }));
  EXPECT_EQ(factory->CreatedClients().Count(), 3);
  auto lent = factory->GetTransferClient();
  EXPECT_TRUE(factory->CreatedClients().Contains(lent));
  EXPECT_EQ(factory->CreatedClients().Count(), 3);  // no new one was made for it

  // A dead one goes, and is replaced.
  lent->Close();
  ASSERT_TRUE(EventuallyTrue([&] { return !factory->CreatedClients().Contains(lent); }));
  ASSERT_TRUE(EventuallyTrue([&] { return factory->CreatedClients().Count() == 3; }));

  factory->Dispose();
  EXPECT_EQ(factory->CreatedClients().Count(), 0);
  EXPECT_TRUE(EventuallyTrue([&] { return host.Service->Count() == 0; }));
  // Spans several 20 ms rounds, so housekeeping that outlived Dispose would show up as new
  // connections.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(host.Service->Count(), 0u);
  EXPECT_THROW(factory->GetTransferClient(), ObjectDisposedException);
}

TEST(TcpClientFactory, DisposeWakesABorrowerThatWaits) {
  RunningService<> host;
  auto factory = FactoryOf(host);
  factory->SetMaxCount(1);
  // The result is dropped without being handed back, so this client still counts as on loan and
  // the next borrower has to wait.
  factory->GetTransferClient();
  auto waiting = RunOnPool([factory] { return factory->GetTransferClient(60s); });
  // Gives the pool thread time to enter the wait. If it were late, it would meet a disposed
  // factory and throw the same exception.
  std::this_thread::sleep_for(50ms);
  const auto begun = Clock::now();
  factory->Dispose();
  EXPECT_THROW(waiting.Get(), ObjectDisposedException);
  // Far below the 60 s that the borrower asked for, so it was woken and did not time out.
  EXPECT_LT(Clock::now() - begun, 2s);
}

}  // namespace
}  // namespace Corvane
