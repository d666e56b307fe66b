/*
 * Checks the free helper functions around senders and clients. Send helpers take vectors, byte
 * blocks or text, with an ID or endpoint where the sender needs one, and pass the bytes to the
 * sender's own methods. The fakes record each call by name together with a copy of its bytes, so a
 * test compares lists of calls. Failures are treated in two ways: the send helpers let them
 * through, while SafeClose, TryShutdown and the TryConnect pair keep them from the caller and,
 * apart from SafeClose, report them in their result.
 */
#include <corvane/sockets/interfaces/ClientExtension.h>
#include <corvane/sockets/interfaces/SenderExtension.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/sockets/NotConnectedException.h>

#include "FakeConnection.h"

using namespace Corvane;
using namespace std::chrono_literals;
using SocketTestSupport::FakeSocket;
using SocketTestSupport::FakeTcpClient;
using SocketTestSupport::SentItem;

namespace SendHelperTests {

// Gives the text's bytes as they are encoded, without a terminating zero.
std::vector<uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// A service and a UDP session in miniature: what the ID and endpoint helpers call.
class FakeRouter {
 public:
  // Every method records its own name and target, so a test can see which overload a helper chose.
  // The class has no base: the helpers only need methods with these names and parameters.
  void Send(const std::string& id, std::span<const uint8_t> buffer) { Record("Send " + id, buffer); }
  Task<void> SendAsync(const std::string& id, std::span<const uint8_t> buffer) {
    Record("SendAsync " + id, buffer);
    return CompletedTask();
  }
  void Send(const IPEndPoint& endPoint, std::span<const uint8_t> buffer) {
    Record("Send " + endPoint.ToString(), buffer);
  }
  Task<void> SendAsync(const IPEndPoint& endPoint, std::span<const uint8_t> buffer) {
    Record("SendAsync " + endPoint.ToString(), buffer);
    return CompletedTask();
  }
  void DefaultSend(const IPEndPoint& endPoint, std::span<const uint8_t> buffer) {
    Record("DefaultSend " + endPoint.ToString(), buffer);
  }
  Task<void> DefaultSendAsync(const IPEndPoint& endPoint, std::span<const uint8_t> buffer) {
    Record("DefaultSendAsync " + endPoint.ToString(), buffer);
    return CompletedTask();
  }

  // Has no lock, as the tests call Get on each async send before they make the next call.
  std::vector<SentItem> Sent;

 private:
  void Record(std::string call, std::span<const uint8_t> bytes) {
    // Copies the bytes, because the span may point into a buffer that is gone once the helper
    // returns.
    Sent.push_back({std::move(call), std::vector<uint8_t>(bytes.begin(), bytes.end())});
  }
};

TEST(SenderExtension, TurnsArraysBlocksAndTextsIntoTheSendersCalls) {
  auto client = std::make_shared<FakeTcpClient>();
  std::vector<uint8_t> array = Bytes("array");
  ByteBlock block(1024);  // larger than what is written: only Len bytes go out
  block.Write(Bytes("block"));
  std::string text = "文本";

  Send(*client, array);
  Send(*client, block);
  Send(*client, text);
  // Empty text still makes a call with zero bytes; the helper does not skip it.
  Send(*client, "");
  DefaultSend(*client, "raw");
  DefaultSend(*client, array);
  DefaultSend(*client, block);

  EXPECT_EQ(client->Sent(), (std::vector<SentItem>{{"Send", Bytes("array")},
                                                   {"Send", Bytes("block")},
                                                   {"Send", Bytes("文本")},
                                                   {"Send", {}},
                                                   {"DefaultSend", Bytes("raw")},
                                                   {"DefaultSend", Bytes("array")},
                                                   {"DefaultSend", Bytes("block")}}));
}

TEST(SenderExtension, AsyncSendsOwnTheirBytes) {
  auto client = std::make_shared<FakeTcpClient>();
  Task<void> fromText;
  Task<void> fromArray;
  {
    std::string text = "short-lived";
    std::vector<uint8_t> array = Bytes("array");
    fromText = SendAsync(*client, text);
    fromArray = DefaultSendAsync(*client, array);
    // Overwriting at the same length keeps the string's storage, so a helper that had kept only a
    // view would send x characters. The vector is zeroed for the same reason, and the closing
    // brace then destroys both before the tasks are awaited.
    text.assign(text.size(), 'x');
    array.assign(array.size(), 0);
  }
  fromText.Get();
  fromArray.Get();
  DefaultSendAsync(*client, "raw").Get();
  SendAsync(*client, std::vector<uint8_t>{1, 2}).Get();

  auto sent = client->Sent();
  EXPECT_EQ(sent.size(), 4u);
  // Looks for each item instead of comparing the whole list, since the first two sends were
  // started together and may be recorded in either order.
  EXPECT_NE(std::find(sent.begin(), sent.end(), SentItem{"SendAsync", Bytes("short-lived")}), sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), SentItem{"DefaultSendAsync", Bytes("array")}), sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), SentItem{"DefaultSendAsync", Bytes("raw")}), sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), SentItem{"SendAsync", {1, 2}}), sent.end());
}

TEST(SenderExtension, ANullTextFailsBeforeAnythingIsSent) {
  auto client = std::make_shared<FakeTcpClient>();
  const char* none = nullptr;
  EXPECT_THROW(Send(*client, none), ArgumentNullException);
  // No Get is called here, so the exception has to come from the call itself and not from the task
  // it would return.
  EXPECT_THROW(SendAsync(*client, none), ArgumentNullException);
  EXPECT_THROW(DefaultSend(*client, none), ArgumentNullException);
  EXPECT_THROW(DefaultSendAsync(*client, none), ArgumentNullException);
  FakeRouter router;
  // The pointer is checked before the router is called, which the empty lists below confirm.
  // Building a std::string from a null pointer would be undefined behaviour, so the check cannot
  // be left to the string.
  EXPECT_THROW(Send(router, "7", none), ArgumentNullException);
  EXPECT_THROW(DefaultSend(router, IPEndPoint::Create("127.0.0.1", 1), none), ArgumentNullException);
  EXPECT_TRUE(client->Sent().empty());
  EXPECT_TRUE(router.Sent.empty());
}

TEST(SenderExtension, SendsByIDAndToEndpoints) {
  FakeRouter router;
  IPEndPoint peer = IPEndPoint::Create("127.0.0.1", 9000);
  // Larger than its content again: of 64 bytes, the 3 that were written are sent.
  ByteBlock block(64);
  block.Write(Bytes("blk"));
  std::vector<uint8_t> array = Bytes("arr");

  // The type of the second argument selects the target: text is taken as an ID, an IPEndPoint as
  // an address. The fifteen calls cover both, and the list below expects them in this same order.
  Send(router, "7", "text");
  Send(router, "7", array);
  Send(router, "7", block);
  SendAsync(router, "8", std::string("text")).Get();
  SendAsync(router, "8", array).Get();
  DefaultSend(router, peer, "text");
  DefaultSend(router, peer, array);
  DefaultSendAsync(router, peer, "text").Get();
  DefaultSendAsync(router, peer, array).Get();
  DefaultSendAsync(router, peer, block).Get();
  Send(router, peer, "text");
  Send(router, peer, array);
  Send(router, peer, block);
  SendAsync(router, peer, "text").Get();
  SendAsync(router, peer, array).Get();

  // Formats the endpoint the way the router does, so the test does not depend on its exact text
  // form.
  const std::string to = peer.ToString();
  EXPECT_EQ(router.Sent, (std::vector<SentItem>{{"Send 7", Bytes("text")},
                                                {"Send 7", Bytes("arr")},
                                                {"Send 7", Bytes("blk")},
                                                {"SendAsync 8", Bytes("text")},
                                                {"SendAsync 8", Bytes("arr")},
                                                {"DefaultSend " + to, Bytes("text")},
                                                {"DefaultSend " + to, Bytes("arr")},
                                                {"DefaultSendAsync " + to, Bytes("text")},
                                                {"DefaultSendAsync " + to, Bytes("arr")},
                                                {"DefaultSendAsync " + to, Bytes("blk")},
                                                {"Send " + to, Bytes("text")},
                                                {"Send " + to, Bytes("arr")},
                                                {"Send " + to, Bytes("blk")},
                                                {"SendAsync " + to, Bytes("text")},
                                                {"SendAsync " + to, Bytes("arr")}}));
}

TEST(SenderExtension, PassesTheSendersFailuresOn) {
  // The override alone would hide other DefaultSend overloads of the base, so the using
  // declaration keeps them visible. The helper turns the text into bytes, reaches the override,
  // and its exception must arrive unchanged.
  class OfflineClient : public FakeTcpClient {
   public:
    using FakeTcpClient::DefaultSend;
    void DefaultSend(std::span<const uint8_t> /*buffer*/) override { throw NotConnectedException(); }
  };
  auto client = std::make_shared<OfflineClient>();
  EXPECT_THROW(DefaultSend(*client, "x"), NotConnectedException);
}

// Client extension operations over the same fake connection.

struct IDTable {
  // Supplies the one method that GetOtherIDs needs from a service.
  std::vector<std::string> GetIDs() const { return IDs; }
  std::vector<std::string> IDs;
};

struct AcceptedConnection {
  std::string ID() const { return Id; }
  std::string IP() const { return "[::1]"; }
  int32_t Port() const { return 50000; }
  Corvane::Protocol Protocol() const { return Corvane::Protocol::Http(); }
  // Null until a test sets Owner, which stands for a connection without a service.
  std::shared_ptr<IDTable> Service() const { return Owner; }

  std::string Id = "2";
  std::shared_ptr<IDTable> Owner;
};

TEST(ClientExtension, DescribesConnections) {
  auto client = std::make_shared<FakeTcpClient>();
  EXPECT_EQ(GetIPPort(*client), "127.0.0.1:7789");

  AcceptedConnection accepted;
  // The IP already carries its brackets, so the helper only has to add the port, ID and protocol.
  EXPECT_EQ(GetInfo(accepted), "IP&Port=[::1]:50000,ID=2,Protocol=http");
  // A connection without a service has no others to list, so the result is empty instead of an
  // error.
  EXPECT_TRUE(GetOtherIDs(accepted).empty());
  accepted.Owner = std::make_shared<IDTable>();
  accepted.Owner->IDs = {"1", "2", "3"};
  // The connection's own ID 2 is left out and the others keep their order.
  EXPECT_EQ(GetOtherIDs(accepted), (std::vector<std::string>{"1", "3"}));
}

TEST(ClientExtension, LastActiveTimeIsTheLaterOne) {
  auto client = std::make_shared<FakeTcpClient>();
  // One fixed time point serves the whole test, so results can be compared exactly and no clock
  // runs in between.
  auto now = std::chrono::steady_clock::now();
  client->ReceivedAt = now;
  client->SentAt = now + 1s;
  EXPECT_EQ(GetLastActiveTime(*client), now + 1s);
  // The receive time is now the later one. Equal times, tried after this, give that same value.
  client->SentAt = now - 1s;
  EXPECT_EQ(GetLastActiveTime(*client), now);
  client->SentAt = now;
  EXPECT_EQ(GetLastActiveTime(*client), client->LastReceivedTime());
}

TEST(ClientExtension, SafeCloseAndTryShutdownNeverThrow) {
  auto client = std::make_shared<FakeTcpClient>();
  SafeClose(*client, "bye");
  EXPECT_EQ(client->Closes(), (std::vector<std::string>{"bye"}));
  client->ThrowOnClose = true;
  // The close now throws inside the fake. An exception that got out of SafeClose would fail the
  // test here.
  SafeClose(*client, "again");

  EXPECT_FALSE(TryShutdown(*client));  // never connected: no socket
  client->Socket = std::make_shared<FakeSocket>();
  EXPECT_TRUE(TryShutdown(*client, SocketShutdown::Send));
  EXPECT_EQ(client->Socket->LastShutdown, SocketShutdown::Send);
  // The successful shutdown above left the fake socket disconnected, so the helper answers false.
  EXPECT_FALSE(TryShutdown(*client));  // no longer connected
  // Connected again so that the next call gets past the connection check and reaches the shutdown
  // that fails.
  client->Socket->SetConnected(true);
  client->Socket->FailShutdown = true;
  EXPECT_FALSE(TryShutdown(*client));
}

TEST(ClientExtension, TryConnectReportsAResult) {
  auto client = std::make_shared<FakeTcpClient>();
  Result connected = TryConnect(*client, 3000ms);
  EXPECT_EQ(connected.ResultCode(), ResultCode::Success);
  EXPECT_EQ(client->LastTimeout(), 3000ms);
  EXPECT_EQ(TryConnect(*client).ResultCode(), ResultCode::Success);
  // A call without a timeout uses 5000 ms.
  EXPECT_EQ(client->LastTimeout(), 5000ms);

  const std::string refused = "异步已完成，但是socket并未在连接状态，可能发生了绑定端口占用的错误。";
  client->ConnectFailure = std::make_exception_ptr(CorvaneException(refused));
  // The exception does not leave the helper: the result carries the code Exception and the
  // exception's text as its message.
  Result failed = TryConnect(*client, 3000ms);
  EXPECT_EQ(failed.ResultCode(), ResultCode::Exception);
  EXPECT_EQ(failed.Message(), refused);

  // The async form reports in the same way, so Get returns a result here and does not throw.
  Result failedLater = TryConnectAsync(*client, 3000ms).Get();
  EXPECT_EQ(failedLater.ResultCode(), ResultCode::Exception);
  EXPECT_EQ(failedLater.Message(), refused);
  // With the failure cleared the same client connects again, so an earlier failed try leaves
  // nothing behind that blocks it.
  client->ConnectFailure = nullptr;
  EXPECT_EQ(TryConnectAsync(*client, 3000ms).Get().ResultCode(), ResultCode::Success);
}

}  // namespace SendHelperTests
