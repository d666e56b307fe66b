/*
 * Runs request and reply exchanges through a waiting client, first over TCP connections and
 * finally over UDP. For TCP, Responder usually plays the service and picks its behaviour from the
 * request text, while an Observed client collects in Bodies what an exchange did not take as its
 * reply. Tests keep the shared options object and change it between exchanges or even during one.
 * Many end with ExpectDetached, which verifies that an exchange removed the handlers it had placed
 * on the client, however it ended.
 */
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <corvane/sockets/udp/UdpSession.h>
#include <corvane/sockets/waiting/WaitingClient.h>

#include "ServiceTestSupport.h"

namespace Corvane {
namespace {

using namespace std::chrono_literals;
using Testing::Bytes;
using Testing::EventuallyTrue;
using Testing::Frame;
using Testing::Observed;
using Testing::RunningService;
using Clock = std::chrono::steady_clock;

std::string Text(const std::optional<Bytes>& data) {
  return data ? Testing::AsText(*data) : "<none>";
}

/// A fixed-header service that answers "echo X" with X, "two" with two messages at once and
/// "close" by closing; anything else gets no answer.
struct Responder {
  Responder() {
    host.Service->Received().Add([](SocketClient& client, ByteBlock* block, IRequestInfo*) {
      const std::string text = Testing::BlockText(block);
      if (text.starts_with("echo ")) {
        // "echo " has five characters, so "echo hi" is answered with "hi". Send passes through the
        // adapter, which adds the header.
        client.Send(Testing::TextBytes(text.substr(5)));
      } else if (text == "two") {
        // The two messages are framed by hand and joined so that they leave in one call.
        // DefaultSend is used because the bytes already carry their headers, which Send would add
        // again.
        Bytes both = Frame("first");
        Bytes second = Frame("second");
        both.insert(both.end(), second.begin(), second.end());
        client.DefaultSend(both);
      } else if (text == "close") {
        client.Close();
      }
    });
  }

  /// A connected client of this service, and a waiting client over it.
  std::unique_ptr<Observed> Connect() {
    // The client gets the same kind of adapter as the service, so both sides agree on the header.
    auto client = std::make_unique<Observed>(host.Host(), Testing::FixedHeader());
    client->Client->Connect();
    return client;
  }

  // Member initializers run before the constructor body, so the service already exists when the
  // body adds its handler.
  RunningService<> host{
      [](CorvaneConfig& config) { SetDataHandlingAdapter(config, Testing::FixedHeader()); }};
};

std::shared_ptr<IWaitingClient<TcpClient>> WaitingOver(Observed& client,
                                                       std::shared_ptr<WaitingOptions> options) {
  return GetWaitingClient(client.Client, std::move(options));
}

/// No hook of an exchange is left on the client.
void ExpectDetached(Observed& client) {
  // A handler left behind would go on taking data that belongs to the client once the exchange is
  // over.
  EXPECT_EQ(client.Client->OnHandleReceivedData().Count(), 0u);
  EXPECT_EQ(client.Client->OnHandleRawBuffer().Count(), 0u);
  EXPECT_EQ(client.Client->Disconnected().Count(), 1u);  // the observer's own
}

TEST(WaitingClient, TakesTheReplyBeforeOrAfterTheAdapterAsTheFilterSays) {
  Responder responder;
  auto client = responder.Connect();
  auto options = std::make_shared<WaitingOptions>();
  auto waiting = WaitingOver(*client, options);
  struct Case {
    AdapterFilter Filter;
    Bytes Request;
    Bytes Reply;
  };
  const Bytes framedRequest = Frame("echo hi");
  // The service needs a framed request in every case, so either the adapter adds the header or the
  // test passes it in. Likewise the reply arrives as "hi" if the adapter has processed it, and
  // with its header if not: SendAdapter sends plain "echo hi" but returns Frame("hi").
  for (const Case& exchange : {Case{AdapterFilter::AllAdapter, Testing::Text("echo hi"), Testing::Text("hi")},
                               Case{AdapterFilter::SendAdapter, Testing::Text("echo hi"), Frame("hi")},
                               Case{AdapterFilter::WaitAdapter, framedRequest, Testing::Text("hi")},
                               Case{AdapterFilter::NoneAll, framedRequest, Frame("hi")}}) {
    // Changed on the options object the waiting client already holds, so one client covers all
    // four filters.
    options->SetAdapterFilter(exchange.Filter);
    EXPECT_EQ(waiting->SendThenReturn(exchange.Request), exchange.Reply) << static_cast<int>(exchange.Filter);
    ExpectDetached(*client);
  }
  EXPECT_TRUE(waiting->CanSend());
  // None of the four replies was also passed on to the client's own handler.
  EXPECT_TRUE(client->Bodies.empty());
}

TEST(WaitingClient, TheFirstMessageIsTheReplyAndTheRestGoesToTheClient) {
  Responder responder;
  auto client = responder.Connect();
  auto waiting = WaitingOver(*client, std::make_shared<WaitingOptions>());
  EXPECT_EQ(Text(waiting->SendThenReturnAsync(Testing::Text("two")).Get()), "first");
  // The second message is handled on another thread and may arrive after Get has returned, so it
  // has to be awaited.
  ASSERT_TRUE(client->Changed.WaitFor([&] { return client->Bodies.size() == 1; }));
  EXPECT_EQ(client->Bodies[0], "second");
}

TEST(WaitingClient, TimesOutWithoutAReplyAndLeavesLaterDataToTheClient) {
  Responder responder;
  auto client = responder.Connect();
  auto waiting = WaitingOver(*client, std::make_shared<WaitingOptions>());
  const auto begun = Clock::now();
  // "silent" matches no branch of Responder, so no answer comes and the wait can only run out.
  EXPECT_THROW(waiting->SendThenResponse(Testing::Text("silent"), 200ms), TimeoutException);
  EXPECT_GE(Clock::now() - begun, 200ms);
  ExpectDetached(*client);

  // Sent by the client itself, outside an exchange. The answer must reach Bodies, which it would
  // not if the expired wait were still attached.
  client->Client->Send(Testing::TextBytes("echo after"));
  ASSERT_TRUE(client->Changed.WaitFor([&] { return client->Bodies.size() == 1; }));
  EXPECT_EQ(client->Bodies[0], "after");
}

TEST(WaitingClient, ADisconnectEndsTheWaitOnlyWithBreakTrigger) {
  Responder responder;
  struct Case {
    bool BreakTrigger;
    bool ThrowBreakException;
    const char* Outcome;
  };
  // With the trigger on, the second flag decides between an exception and a reply without data.
  // With the trigger off, that flag has no effect: the disconnect goes unnoticed and the wait
  // times out.
  for (const Case& exchange : {Case{true, true, "等待已终止。可能是客户端已掉线，或者被注销。"},
                               Case{true, false, "<none>"}, Case{false, true, "timeout"}}) {
    // Every case needs a new connection, since the service closes the previous one.
    auto client = responder.Connect();
    auto options = std::make_shared<WaitingOptions>();
    options->SetBreakTrigger(exchange.BreakTrigger).SetThrowBreakException(exchange.ThrowBreakException);
    auto waiting = WaitingOver(*client, options);
    // The long timeout lets the 2 s check below prove that the disconnect ended the wait. Where a
    // timeout is the expected outcome, 300 ms keeps the test short.
    const auto timeout = exchange.BreakTrigger ? 5s : 300ms;
    const auto begun = Clock::now();
    std::string outcome;
    try {
      outcome = Text(waiting->SendThenReturn(Testing::Text("close"), timeout));
    } catch (const TimeoutException&) {
      outcome = "timeout";
    } catch (const CorvaneException& e) {
      outcome = e.what();
    }
    EXPECT_EQ(outcome, exchange.Outcome);
    if (exchange.BreakTrigger) {
      EXPECT_LT(Clock::now() - begun, 2s);
    }
    ExpectDetached(*client);
  }
}

TEST(WaitingClient, AStoppedTokenGivesTheEmptyReply) {
  Responder responder;
  auto client = responder.Connect();
  auto waiting = WaitingOver(*client, std::make_shared<WaitingOptions>());
  std::stop_source stopped;
  stopped.request_stop();
  // The token is already stopped before the exchange begins; the result is a reply without data,
  // not an exception.
  EXPECT_FALSE(waiting->SendThenResponse(Testing::Text("silent"), 5s, stopped.get_token()).Data());

  std::stop_source later;
  std::jthread stopper([&] {
    // The delay lets the exchange start waiting, so this stop request interrupts a wait in
    // progress.
    std::this_thread::sleep_for(100ms);
    later.request_stop();
  });
  const auto begun = Clock::now();
  auto reply = waiting->SendThenResponse(Testing::Text("silent"), 5s, later.get_token());
  EXPECT_FALSE(reply.Data());
  EXPECT_FALSE(reply.RequestInfo());
  EXPECT_LT(Clock::now() - begun, 2s);
  ExpectDetached(*client);
}

TEST(WaitingClient, DetachesWhatItAttachedEvenWhenTheOptionsChangeMeanwhile) {
  Responder responder;
  auto client = responder.Connect();
  auto options = std::make_shared<WaitingOptions>();
  options->SetBreakTrigger(true);
  auto waiting = WaitingOver(*client, options);
  auto exchange = waiting->SendThenResponseAsync(Testing::Text("silent"), 300ms);
  // Changing the options before the exchange has attached its handler would prove nothing, so the
  // test first waits until the handler is there.
  ASSERT_TRUE(EventuallyTrue([&] { return client->Client->OnHandleReceivedData().Count() == 1; }));
  // Both settings influence which handlers an exchange uses. If detaching consulted the current
  // options instead of what was attached, handlers would remain on the client.
  options->SetAdapterFilter(AdapterFilter::NoneAll).SetBreakTrigger(false);
  EXPECT_THROW(exchange.Get(), TimeoutException);
  ExpectDetached(*client);
}

TEST(WaitingClient, DisposeEndsAWaitAndEveryLaterExchange) {
  Responder responder;
  auto client = responder.Connect();
  auto waiting = WaitingOver(*client, std::make_shared<WaitingOptions>());
  auto exchange = waiting->SendThenResponseAsync(Testing::Text("silent"), 5s);
  // Ensures that Dispose meets an exchange that is already waiting, not one that has yet to begin.
  ASSERT_TRUE(EventuallyTrue([&] { return client->Client->OnHandleReceivedData().Count() == 1; }));
  const auto begun = Clock::now();
  waiting->Dispose();
  try {
    exchange.Get();
    ADD_FAILURE();
  } catch (const CorvaneException& e) {
    EXPECT_STREQ(e.what(), "未知错误");
  }
  EXPECT_LT(Clock::now() - begun, 2s);
  // Disposing lets go of the client but leaves its connection object usable, so the test can still
  // inspect its handlers.
  EXPECT_EQ(waiting->Client(), nullptr);
  EXPECT_FALSE(waiting->CanSend());
  EXPECT_THROW(waiting->SendThenReturn(Testing::Text("echo x")), ObjectDisposedException);
  ExpectDetached(*client);
  EXPECT_THROW(GetWaitingClient(std::shared_ptr<TcpClient>(), nullptr), ArgumentNullException);
}

TEST(WaitingClient, CarriesACopyOfTheRequestObjectWhenGivenACopier) {
  Testing::PlainListener listener;
  Observed client(listener.Host(), [] { return std::make_shared<Testing::LengthPrefixedAdapter>(); });
  client.Client->Connect();
  // The listener has no protocol of its own; the test plays the server by reading and writing this
  // descriptor directly.
  Testing::UniqueFd peer = listener.Accept();
  auto options = std::make_shared<WaitingOptions>();
  auto waiting = WaitingOver(client, options);
  for (bool copy : {true, false}) {
    // A null copier turns copying off, so the second pass shows what a reply holds without one.
    options->SetCopyRequestInfo(copy ? CopyRequestInfoAs<Testing::LengthPrefixedRequest>() : nullptr);
    auto exchange = waiting->SendThenResponseAsync(Testing::Text("req"));
    EXPECT_EQ(Testing::ReadWithin(peer.Get(), 3), "req");
    Testing::WriteAll(peer.Get(), Bytes{2, 0, Testing::kHeaderMarker, 'h', 'i'});
    ResponsedData reply = exchange.Get();
    EXPECT_FALSE(reply.Data());
    // The adapter delivers a request object, so Data is empty in both passes. Without a copier
    // RequestInfo is null, and dynamic_cast of a null pointer gives null again, which makes the
    // comparison with `copy` work for both.
    auto* request = dynamic_cast<Testing::LengthPrefixedRequest*>(reply.RequestInfo().get());
    ASSERT_EQ(request != nullptr, copy);
    if (copy) {
      EXPECT_EQ(request->Body, Testing::Text("hi"));
    }
  }
}

TEST(WaitingClient, OverUdpSendsToTheGivenEndPointAndTakesTheFirstDatagramOfAnySender) {
  struct Bound {
    explicit Bound(int port) : Port(port) {
      // Session is declared further down, but its initializer has run before this body starts.
      auto config = std::make_shared<CorvaneConfig>();
      SetBindIPHost(*config, IPHost("127.0.0.1", port));
      Session->Setup(config);
      Session->Start();
    }
    ~Bound() { Session->Dispose(); }
    std::shared_ptr<UdpSession> Session = std::make_shared<UdpSession>();
    int Port;
  };
  // SOCK_DGRAM matters: a port that is free for TCP may be taken for UDP.
  Bound waiter(Testing::FreePort(SOCK_DGRAM));
  Bound asked(Testing::FreePort(SOCK_DGRAM));
  Bound answering(Testing::FreePort(SOCK_DGRAM));
  // The question reaches `asked`, but the answer leaves from `answering`, so the waiter receives
  // it from a port it never wrote to.
  asked.Session->Received().Add([&answering](const IPEndPoint& from, ByteBlock*, IRequestInfo*) {
    answering.Session->Send(from, Testing::TextBytes("from elsewhere"));
  });
  auto options = std::make_shared<WaitingOptions>();
  // Gives the exchange its destination, since the waiting session has no default remote of its own
  // here.
  options->SetRemoteIPHost(IPHost("127.0.0.1", asked.Port));
  auto waiting = GetWaitingClient(waiter.Session, options);
  EXPECT_TRUE(waiting->CanSend());
  EXPECT_EQ(Text(waiting->SendThenReturn(Testing::Text("question"))), "from elsewhere");
}

}  // namespace
}  // namespace Corvane
