#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/rpc/CorvaneRpcExtensions.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/channels/Channel.h>
#include <corvane/rpc/channels/ChannelPackage.h>
#include <corvane/rpc/channels/WaitCreateChannelPackage.h>
#include <corvane/rpc/messages/PayloadReader.h>
#include <corvane/sockets/ClientNotFindException.h>

#include "ActorPair.h"
#include "CapturedActor.h"
#include "WireBytes.h"

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;
using namespace Wire;
using Clock = std::chrono::steady_clock;
using U = CorvaneRpcUtility;

template <class Pred>
bool Eventually(Pred done, std::chrono::milliseconds timeout = 5s) {
  const auto deadline = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

std::string FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& failure) {
    return failure.what();
  }
  return "(no failure)";
}

/// Chunk `index` of a test stream: its bytes, and by default its size, depend on the index.
Bytes Chunk(int index, std::optional<size_t> size = std::nullopt) {
  Bytes bytes(size.value_or(static_cast<size_t>(index % 700)));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(index * 31 + i);
  return bytes;
}

/// Both ends of one channel: the creator's and the one its peer took.
struct Ends {
  std::shared_ptr<Channel> Writer;
  std::shared_ptr<Channel> Reader;
};

Ends Open(ActorEnd& creator, ActorEnd& peer) {
  Ends ends{creator.Actor->CreateChannel(), nullptr};
  EXPECT_TRUE(peer.Actor->TrySubscribeChannel(ends.Writer->ID(), ends.Reader));
  return ends;
}

/// Writes chunks of `size` bytes until Write fails (at most `limit`); its text and when it came.
std::pair<std::string, Clock::time_point> WriteUntilRefused(Channel& channel, size_t size,
                                                            int limit = 10000) {
  for (int i = 0; i < limit; ++i) {
    try {
      channel.Write(Chunk(i, size));
    } catch (const std::exception& failure) {
      return {failure.what(), Clock::now()};
    }
  }
  return {"(never refused)", Clock::now()};
}

/// The flow orders (QueuePause, QueueRun) that one end sends, in order.
class FlowOrders {
 public:
  explicit FlowOrders(ActorEnd& end) {
    ActorPair::Update(end, [state = m_state](RpcActorCallbacks& callbacks) {
      callbacks.OutputSend = [state, send = callbacks.OutputSend](
                                 RpcActor& actor, const RpcActorCallbacks::Segments& segments) {
        state->Record(segments);
        send(actor, segments);
      };
    });
  }
  std::vector<ChannelDataType> Sent() const {
    std::lock_guard lock(m_state->Mutex);
    return m_state->Orders;
  }

 private:
  struct State {
    void Record(const RpcActorCallbacks::Segments& segments) {
      const auto protocol = static_cast<int16_t>(segments[0][0] | segments[0][1] << 8);
      if (protocol != U::P_101_ChannelPackage) return;
      const auto type = ReadRecord<ChannelPackage>(segments[1]).DataType();
      if (type != ChannelDataType::QueuePause && type != ChannelDataType::QueueRun) return;
      std::lock_guard lock(Mutex);
      Orders.push_back(type);
    }
    mutable std::mutex Mutex;
    std::vector<ChannelDataType> Orders;
  };
  std::shared_ptr<State> m_state = std::make_shared<State>();
};

/// A channel from the client whose writer the service's reader has paused: it keeps 1024 bytes
/// and reads nothing, while the writer writes until Write fails.
struct PausedUpload {
  explicit PausedUpload(ActorPair& pair) : Orders(pair.Service), Link(Open(pair.Client, pair.Service)) {
    Link.Reader->SetCacheCapacity(1024);
    Writing = std::async(std::launch::async, [this] { return WriteUntilRefused(*Link.Writer, 512); });
    EXPECT_TRUE(Eventually([this] { return !Orders.Sent().empty(); }));
    // Long enough for the pause to reach the writer, which then waits in Write.
    std::this_thread::sleep_for(100ms);
  }

  FlowOrders Orders;
  Ends Link;
  std::future<std::pair<std::string, Clock::time_point>> Writing;
};

// ---- hand-written records ----

Bytes ChannelFrame(bool route, const std::optional<std::string>& source,
                   const std::optional<std::string>& target, const std::optional<std::string>& message,
                   bool runNow, ChannelDataType type, int32_t id,
                   const std::optional<Bytes>& data = std::nullopt) {
  const Bytes payload = data ? Join({Bytes{1}, I32(static_cast<int32_t>(data->size())), *data}) : Bytes{0};
  return Join({Bytes{0x9B, 0xFF}, Bool(route), OptStr(source), OptStr(target), OptStr(message), Bool(runNow),
               Bytes{static_cast<uint8_t>(type)}, I32(id), payload});
}

Bytes DataFrame(bool route, const std::optional<std::string>& source, int32_t id, const std::string& text) {
  return ChannelFrame(route, source, "A", std::nullopt, false, ChannelDataType::DataOrder, id, Raw(text));
}

// -100 (9C FF) or -1100 (B4 FB).
Bytes CreateFrame(bool reply, bool route, const std::optional<std::string>& source,
                  const std::optional<std::string>& target, int64_t sign, uint8_t status, bool random,
                  int32_t id) {
  return Join({reply ? Bytes{0xB4, 0xFB} : Bytes{0x9C, 0xFF}, Bool(route), OptStr(source), OptStr(target),
               NullStr(), I64(sign), Bytes{status}, Bool(random), I32(id)});
}

WaitCreateChannelPackage ReadReply(const Bytes& frame) {
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 2), (Bytes{0xB4, 0xFB}));
  return ReadRecord<WaitCreateChannelPackage>(std::span(frame).subspan(2));
}

std::vector<std::string> ReadAll(Channel& channel) {
  std::vector<std::string> texts;
  while (channel.MoveNext()) texts.emplace_back(channel.GetCurrent().begin(), channel.GetCurrent().end());
  return texts;
}

// ---- over a connection ----

TEST(Channel, CarriesEveryChunkInOrderAndEndsCompletedAtBothEnds) {
  ActorPair pair;
  pair.Handshake();
  for (bool clientWrites : {true, false}) {
    SCOPED_TRACE(clientWrites ? "client writes" : "service writes");
    ActorEnd& creator = clientWrites ? pair.Client : pair.Service;
    ActorEnd& peer = clientWrites ? pair.Service : pair.Client;
    Ends ends = Open(creator, peer);
    const int32_t id = ends.Writer->ID();
    std::shared_ptr<Channel> again;
    EXPECT_FALSE(peer.Actor->TrySubscribeChannel(id, again));
    EXPECT_EQ(again, nullptr);
    EXPECT_FALSE(creator.Actor->TrySubscribeChannel(id, again));

    constexpr int kChunks = 2000;
    auto writing = std::async(std::launch::async, [&] {
      for (int i = 0; i < kChunks; ++i) ends.Writer->Write(Chunk(i));
      ends.Writer->Complete("写完了");
    });
    int read = 0;
    while (ends.Reader->MoveNext()) {
      if (ends.Reader->GetCurrent() != Chunk(read)) break;
      ++read;
    }
    writing.get();
    EXPECT_EQ(read, kChunks);
    EXPECT_EQ(ends.Reader->Status(), ChannelStatus::Completed);
    EXPECT_EQ(ends.Reader->LastOperationMes(), "写完了");
    EXPECT_FALSE(ends.Reader->CanMoveNext());
    EXPECT_FALSE(creator.Actor->ChannelExisted(id));
    EXPECT_FALSE(peer.Actor->ChannelExisted(id));
    EXPECT_EQ(FailureOf([&] { ends.Writer->Write(Chunk(1)); }), "通道已Completed");
    EXPECT_FALSE(ends.Writer->TryWrite(Chunk(1)));
    EXPECT_FALSE(ends.Writer->TryWriteAsync(Chunk(1)).Get());
  }
}

TEST(Channel, AReaderStopsOnceForATimeOutAndForAHoldOnAndThenReadsOn) {
  ActorPair pair;
  pair.Handshake();
  Ends ends = Open(pair.Client, pair.Service);
  ends.Reader->SetTimeout(100ms);
  EXPECT_FALSE(ends.Reader->MoveNext());
  EXPECT_EQ(ends.Reader->Status(), ChannelStatus::Overtime);
  EXPECT_TRUE(ends.Reader->CanMoveNext());

  // Everything arrives before the reader looks again, the end included, which overtakes the
  // HoldOn in the status at once.
  ends.Writer->Write(Raw("a"));
  ends.Writer->HoldOn("稍等");
  ends.Writer->Write(Raw("b"));
  ends.Writer->Complete("完成");
  ASSERT_TRUE(Eventually([&] { return ends.Reader->Available() == 4; }));
  EXPECT_EQ(ends.Reader->Status(), ChannelStatus::Completed);

  EXPECT_EQ(ends.Reader->Read(), Raw("a"));
  EXPECT_FALSE(ends.Reader->MoveNext());
  EXPECT_EQ(ends.Reader->Status(), ChannelStatus::HoldOn);
  EXPECT_EQ(ends.Reader->ReadAsync().Get(), Raw("b"));
  EXPECT_FALSE(ends.Reader->MoveNext());
  EXPECT_EQ(ends.Reader->Status(), ChannelStatus::Completed);
  EXPECT_EQ(ends.Reader->LastOperationMes(), "完成");
}

TEST(Channel, ASlowReaderPausesTheWriterWhichGoesOnWithNothingLost) {
  ActorPair pair;
  pair.Handshake();
  FlowOrders orders(pair.Service);
  Ends ends = Open(pair.Client, pair.Service);
  ends.Reader->SetCacheCapacity(4096);
  // A writer left paused on an empty queue fails here instead of waiting long.
  ends.Writer->SetTimeout(2s);

  constexpr int kChunks = 400;
  auto writing = std::async(std::launch::async, [&] {
    for (int i = 0; i < kChunks; ++i) ends.Writer->Write(Chunk(i, 1000));
    ends.Writer->Complete();
  });
  int read = 0;
  while (ends.Reader->MoveNext()) {
    if (ends.Reader->GetCurrent() != Chunk(read, 1000)) break;
    if (++read % 8 == 0) std::this_thread::sleep_for(2ms);
  }
  writing.get();
  EXPECT_EQ(read, kChunks);
  EXPECT_EQ(ends.Reader->Status(), ChannelStatus::Completed);

  // Pauses and resumptions alternate: none is lost or sent twice, and none overtakes another.
  const std::vector<ChannelDataType> sent = orders.Sent();
  ASSERT_FALSE(sent.empty());
  for (size_t i = 0; i < sent.size(); ++i)
    EXPECT_EQ(sent[i], i % 2 == 0 ? ChannelDataType::QueuePause : ChannelDataType::QueueRun) << i;
}

TEST(Channel, ACancelByTheReaderWakesAPausedWriterAtOnce) {
  ActorPair pair;
  pair.Handshake();
  PausedUpload upload(pair);
  const auto cancelled = Clock::now();
  upload.Link.Reader->Cancel("不要了");
  auto [failure, when] = upload.Writing.get();
  EXPECT_EQ(failure, "通道已Cancel");
  EXPECT_LT(when - cancelled, 2s);  // not the writer's 10 s Timeout
  EXPECT_EQ(upload.Link.Writer->Status(), ChannelStatus::Cancel);
  EXPECT_EQ(upload.Link.Writer->LastOperationMes(), "不要了");
  EXPECT_FALSE(pair.Service.Actor->ChannelExisted(upload.Link.Reader->ID()));
  EXPECT_FALSE(upload.Link.Reader->CanMoveNext());
}

TEST(Channel, ClosingOrDisposingTheConnectionWakesItsReaderAndPausedWriterAtOnce) {
  for (bool dispose : {false, true}) {
    SCOPED_TRACE(dispose ? "dispose" : "close");
    ActorPair pair;
    pair.Handshake();
    Ends download = Open(pair.Service, pair.Client);
    auto reading = std::async(std::launch::async, [&] {
      const bool moved = download.Reader->MoveNext();
      return std::make_pair(moved, Clock::now());
    });
    PausedUpload upload(pair);

    const auto closed = Clock::now();
    if (dispose)
      pair.Client.Actor->Dispose();
    else
      pair.Disconnect();
    auto [moved, readEnd] = reading.get();
    EXPECT_FALSE(moved);
    EXPECT_LT(readEnd - closed, 2s);
    auto [failure, writeEnd] = upload.Writing.get();
    EXPECT_EQ(failure, "通道已Disposed");
    EXPECT_LT(writeEnd - closed, 2s);
    // The end is final: a later read neither waits nor reports Overtime.
    EXPECT_FALSE(download.Reader->MoveNext());
    EXPECT_EQ(download.Reader->Status(), ChannelStatus::Disposed);
    EXPECT_EQ(upload.Link.Writer->Status(), ChannelStatus::Disposed);
    if (!dispose) {
      // A closed connection keeps its channels, so what came can still be read.
      std::shared_ptr<Channel> kept = upload.Link.Reader;
      EXPECT_TRUE(pair.Service.Actor->ChannelExisted(kept->ID()));
      EXPECT_EQ(kept->Status(), ChannelStatus::Disposed);
      EXPECT_GE(ReadAll(*kept).size(), 2u);
      EXPECT_EQ(kept->Status(), ChannelStatus::Disposed);
    }
  }
}

TEST(Channel, AnIdleChannelEndsItselfAsDisposedButReadsKeepItAlive) {
  ActorPair pair;
  pair.Handshake();
  Ends idle = Open(pair.Client, pair.Service);
  Ends slow = Open(pair.Client, pair.Service);
  idle.Reader->SetTimeout(100ms);  // idle after 300 ms
  slow.Reader->SetTimeout(200ms);  // idle after 600 ms without a read
  for (int i = 0; i < 3; ++i) idle.Writer->Write(Chunk(i));
  idle.Writer->Complete();
  constexpr int kSlowChunks = 12;
  for (int i = 0; i < kSlowChunks; ++i) slow.Writer->Write(Chunk(i));
  slow.Writer->Complete();
  ASSERT_TRUE(Eventually([&] { return idle.Reader->Available() == 4 && slow.Reader->Available() == 13; }));

  int read = 0;
  while (slow.Reader->MoveNext()) {
    EXPECT_EQ(slow.Reader->GetCurrent(), Chunk(read));
    ++read;
    std::this_thread::sleep_for(150ms);
  }
  EXPECT_EQ(read, kSlowChunks);
  EXPECT_EQ(slow.Reader->Status(), ChannelStatus::Completed);

  // The idle one dropped its unread data, so it must not pass for a completed transfer.
  ASSERT_TRUE(Eventually([&] { return !pair.Service.Actor->ChannelExisted(idle.Reader->ID()); }));
  EXPECT_EQ(idle.Reader->Status(), ChannelStatus::Disposed);
  EXPECT_EQ(idle.Reader->Available(), 0);
  EXPECT_EQ(ToResultCode(idle.Reader->Status()), ResultCode::Error);
}

TEST(Channel, CreationFailsForATakenIdAMissingClientOrARefusedRoute) {
  ActorPair pair;
  pair.Handshake();
  std::shared_ptr<Channel> serviceEnd = pair.Service.Actor->CreateChannel(7);
  ASSERT_TRUE(pair.Client.Actor->ChannelExisted(7));
  const int sent = pair.ToService().Pushed();
  EXPECT_EQ(FailureOf([&] { pair.Client.Actor->CreateChannel(7); }), "ID为7的通道已存在。");
  EXPECT_EQ(pair.ToService().Pushed(), sent);

  // The client lets its end go without telling the service, which still has 7.
  std::shared_ptr<Channel> clientEnd;
  ASSERT_TRUE(pair.Client.Actor->TrySubscribeChannel(7, clientEnd));
  clientEnd->Dispose();
  EXPECT_FALSE(pair.Client.Actor->ChannelExisted(7));
  EXPECT_EQ(FailureOf([&] { pair.Client.Actor->CreateChannel(7); }), "ID为7的通道已存在。");
  EXPECT_FALSE(pair.Client.Actor->ChannelExisted(7));

  EXPECT_EQ(FailureOf([&] { pair.Service.Actor->CreateChannel("nobody"); }), "没有找到ID为nobody的客户端。");
  EXPECT_THROW(pair.Client.Actor->CreateChannel(""), ArgumentException);
  // This service relays nothing: it answers the routed request itself.
  EXPECT_EQ(FailureOf([&] { pair.Client.Actor->CreateChannel("other", 8); }), "不允许路由该包，信息：。");
  EXPECT_FALSE(pair.Client.Actor->ChannelExisted(8));
}

TEST(Channel, BothEndsCreatingAtOnceDoNotWaitForEachOther) {
  ActorPair pair;
  pair.Handshake();
  const auto start = Clock::now();
  for (int round = 0; round < 20; ++round) {
    auto fromClient = std::async(std::launch::async, [&] { return pair.Client.Actor->CreateChannel(); });
    auto fromService = std::async(std::launch::async, [&] { return pair.Service.Actor->CreateChannel(); });
    EXPECT_NE(fromClient.get(), nullptr);
    EXPECT_NE(fromService.get(), nullptr);
  }
  EXPECT_LT(Clock::now() - start, 5s);
}

// ---- against a peer played by hand ----

TEST(ChannelWire, TheCreatorTakesDataThatFollowsTheAcceptingReplyAtOnce) {
  CapturedActor creator(false);
  creator.Actor->SetID("A");
  auto creating = std::async(std::launch::async, [&] { return creator.Actor->CreateChannel(42); });
  std::optional<Bytes> request = creator.Next();
  ASSERT_TRUE(request);
  EXPECT_EQ(*request, CreateFrame(false, false, "A", std::nullopt, 1, 0, false, 42));

  // Both arrive before the creating thread can have woken.
  creator.Feed(CreateFrame(true, false, std::nullopt, "A", 1, 1, false, 42));
  creator.Feed(ChannelFrame(false, std::nullopt, "A", std::nullopt, false, ChannelDataType::DataOrder, 42,
                            Raw("first")));
  std::shared_ptr<Channel> channel = creating.get();
  EXPECT_TRUE(channel->Using());
  EXPECT_EQ(channel->Read(), Raw("first"));

  channel->Write(Raw("back"));
  EXPECT_EQ(creator.Next(), ChannelFrame(false, "A", std::nullopt, std::nullopt, false,
                                         ChannelDataType::DataOrder, 42, Raw("back")));
  channel->Complete("ok");
  EXPECT_EQ(creator.Next(),
            ChannelFrame(false, "A", std::nullopt, "ok", true, ChannelDataType::CompleteOrder, 42));
}

TEST(ChannelWire, AChannelTakesPackagesOnlyFromItsOtherEnd) {
  CapturedActor client(false);
  client.Actor->SetID("A");
  client.Feed(CreateFrame(false, false, std::nullopt, std::nullopt, 5, 0, false, 10));
  client.Feed(CreateFrame(false, true, "B", "A", 6, 0, false, 11));
  EXPECT_EQ(client.Next(), CreateFrame(true, false, std::nullopt, std::nullopt, 5, 1, false, 10));
  EXPECT_EQ(client.Next(), CreateFrame(true, true, "A", "B", 6, 1, false, 11));
  std::shared_ptr<Channel> direct;
  std::shared_ptr<Channel> relayed;
  ASSERT_TRUE(client.Actor->TrySubscribeChannel(10, direct));
  ASSERT_TRUE(client.Actor->TrySubscribeChannel(11, relayed));
  EXPECT_EQ(direct->TargetId(), std::nullopt);
  EXPECT_EQ(relayed->TargetId(), "B");

  struct Case {
    int32_t Channel;
    bool Route;
    std::optional<std::string> Source;
    std::string Text;
  };
  const Case cases[] = {
      {10, false, std::nullopt, "direct"},
      {10, true, "B", "relayed into a direct channel"},
      {10, false, "X", "direct, whatever its SourceId"},
      {11, true, "B", "from B"},
      {11, false, std::nullopt, "unrelayed into a relayed channel"},
      {11, true, "C", "from another client"},
      {11, true, std::nullopt, "from nobody"},
      {12, false, std::nullopt, "to no channel"},
  };
  for (const Case& c : cases) client.Feed(DataFrame(c.Route, c.Source, c.Channel, c.Text));
  client.Feed(ChannelFrame(true, "C", "A", "伪造", true, ChannelDataType::CompleteOrder, 11));
  client.Feed(ChannelFrame(false, std::nullopt, "A", "完成", true, ChannelDataType::CompleteOrder, 10));
  // The service's answer when B has gone: relayed from B, as it swaps the IDs.
  client.Feed(
      ChannelFrame(true, "B", "A", "没有找到ID为B的客户端。", true, ChannelDataType::DisposeOrder, 11));

  EXPECT_EQ(ReadAll(*direct), (std::vector<std::string>{"direct", "direct, whatever its SourceId"}));
  EXPECT_EQ(direct->Status(), ChannelStatus::Completed);
  EXPECT_EQ(direct->LastOperationMes(), "完成");
  EXPECT_EQ(ReadAll(*relayed), (std::vector<std::string>{"from B"}));
  EXPECT_EQ(relayed->Status(), ChannelStatus::Disposed);
  EXPECT_EQ(relayed->LastOperationMes(), "没有找到ID为B的客户端。");
}

TEST(ChannelWire, ARequestForATakenIdIsRefusedOrRenumberedWhenItAllowsIt) {
  CapturedActor client(false);
  client.Feed(CreateFrame(false, false, std::nullopt, std::nullopt, 1, 0, false, 10));
  EXPECT_EQ(client.Next(), CreateFrame(true, false, std::nullopt, std::nullopt, 1, 1, false, 10));

  client.Feed(CreateFrame(false, false, std::nullopt, std::nullopt, 2, 0, false, 10));
  EXPECT_EQ(client.Next(), CreateFrame(true, false, std::nullopt, std::nullopt, 2, 12, false, 10));

  client.Feed(CreateFrame(false, false, std::nullopt, std::nullopt, 3, 0, true, 10));
  std::optional<Bytes> renumbered = client.Next();
  ASSERT_TRUE(renumbered);
  WaitCreateChannelPackage reply = ReadReply(*renumbered);
  EXPECT_EQ(reply.Status(), 1);
  EXPECT_NE(reply.ChannelID(), 10);
  EXPECT_TRUE(client.Actor->ChannelExisted(reply.ChannelID()));
  EXPECT_TRUE(client.Actor->ChannelExisted(10));
}

}  // namespace
}  // namespace Corvane::Testing
