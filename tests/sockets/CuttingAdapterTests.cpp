#include <corvane/sockets/adapters/DataAdapterTester.h>
#include <corvane/sockets/adapters/OverlengthException.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

#include "AdapterTestSupport.h"

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;

namespace {

using Harness = AdapterHarness<DataHandlingAdapter>;

/// Messages of every kind; each framing takes those it can carry.
std::vector<Bytes> Messages() {
  Bytes allValues(256);
  for (size_t index = 0; index < allValues.size(); ++index) allValues[index] = static_cast<uint8_t>(index);
  return {{},           Text("x"),         Text("hello world"), Text("a\r"), Text("two\r\nlines"),
          Sequence(16), Text("<<inside<"), Text("tail>"),       allValues,   Sequence(700, 3),
          Text("\n")};
}

std::vector<Bytes> ValidMessages(const Framing& framing) {
  std::vector<Bytes> valid;
  for (auto& message : Messages()) {
    if (framing.Valid(message)) valid.push_back(message);
  }
  return valid;
}

Bytes FrameAll(const Framing& framing, const std::vector<Bytes>& messages) {
  Bytes stream;
  for (const auto& message : messages) {
    auto frame = framing.Encode(message);
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  return stream;
}

std::vector<Bytes> Delivered(const Framing& framing, const std::vector<Bytes>& messages) {
  std::vector<Bytes> delivered;
  for (const auto& message : messages) delivered.push_back(framing.Delivered(message));
  return delivered;
}

/// A harness whose every packet, block or request, is kept as its body.
struct BodyHarness : Harness {
  explicit BodyHarness(const Framing& framing) : Harness(Adopt{}, framing.NewAdapter()) {
    onPacket = [this](ByteBlock* block, IRequestInfo* request) {
      packets.push_back(PacketBody(block, request));
      if (onBody) onBody(packets.back());
    };
  }
  std::vector<Bytes> packets;
  std::function<void(const Bytes&)> onBody;
};

}  // namespace

// ---- Every cutting adapter, from one table ----

TEST(CuttingAdapters, DeliverEveryValidMessageHoweverTheStreamIsCut) {
  for (const auto& framing : CuttingFramings()) {
    const auto messages = ValidMessages(framing);
    const Bytes stream = FrameAll(framing, messages);
    for (size_t chunk = 1; chunk <= stream.size(); ++chunk) {
      BodyHarness harness(framing);
      harness.FeedInChunks(stream, chunk);
      ASSERT_EQ(harness.packets, Delivered(framing, messages)) << framing.Name << ", chunks of " << chunk;
      ASSERT_TRUE(harness.client->Errors().empty()) << framing.Name;
    }
  }
}

TEST(CuttingAdapters, CarryMessagesThroughTheLoopBackTesterAtAnyBufferLength) {
  constexpr int32_t kRepeats = 25;
  for (const auto& framing : CuttingFramings()) {
    for (const auto& message : ValidMessages(framing)) {
      for (int32_t bufferLength : {1, 3, 7, 100, 4096}) {
        std::mutex mutex;
        std::vector<Bytes> packets;
        auto tester = DataAdapterTester::CreateTester(framing.NewAdapter(), bufferLength,
                                                      [&](ByteBlock* block, IRequestInfo* request) {
                                                        std::lock_guard lock(mutex);
                                                        packets.push_back(PacketBody(block, request));
                                                      });
        // An adapter that sends bytes unchanged is given the frame itself.
        const Bytes sent = framing.FramesSends ? message : framing.Encode(message);
        tester->Run(sent, kRepeats, kRepeats, 10s);
        tester->Dispose();
        std::lock_guard lock(mutex);
        ASSERT_EQ(packets, std::vector<Bytes>(kRepeats, framing.Delivered(message)))
            << framing.Name << ", " << message.size() << " bytes in blocks of " << bufferLength;
      }
    }
  }
}

TEST(CuttingAdapters, LogAHandlerFailureAndGoOnWithTheNextMessage) {
  for (const auto& framing : CuttingFramings()) {
    const std::vector<Bytes> messages = {Text("one"), Text("two"), Text("three")};
    BodyHarness harness(framing);
    harness.onBody = [&](const Bytes& body) {
      if (body == framing.Delivered(Text("two"))) throw InvalidOperationException("处理失败");
    };
    const Bytes stream = FrameAll(framing, messages);
    harness.Feed(Bytes(stream.begin(), stream.end() - 1));  // the last message stays partial
    harness.Feed(Bytes(stream.end() - 1, stream.end()));
    EXPECT_EQ(harness.packets, Delivered(framing, messages)) << framing.Name;
    EXPECT_EQ(harness.client->Errors(), std::vector<std::string>({"处理失败"})) << framing.Name;
  }
}

TEST(CuttingAdapters, StopCuttingWhenDisposedFromTheirOwnHandler) {
  for (const auto& framing : CuttingFramings()) {
    BodyHarness harness(framing);
    harness.onBody = [&](const Bytes&) { harness.adapter.Dispose(); };
    harness.Feed(FrameAll(framing, {Text("one"), Text("two"), Text("three")}));
    EXPECT_EQ(harness.packets.size(), 1u) << framing.Name;
  }
}

TEST(CuttingAdapters, TimeAPartialMessageFromItsStartAndRefreshOnEveryPieceWhenAsked) {
  const Bytes message = Text("twelve bytes");
  for (const auto& framing : CuttingFramings()) {
    const Bytes frame = framing.Encode(message);
    const size_t third = frame.size() / 3;
    for (bool refresh : {true, false}) {
      BodyHarness harness(framing);
      harness.adapter.SetUpdateCacheTimeWhenRev(refresh);
      const auto before = DataHandlingAdapter::Clock::now();
      harness.Feed(Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(third)));
      ASSERT_GE(*harness.adapter.LastCacheTime(), before) << framing.Name;

      const auto old = DataHandlingAdapter::Clock::now() - 900ms;
      harness.adapter.SetLastCacheTime(old);
      harness.Feed(Bytes(frame.begin() + static_cast<std::ptrdiff_t>(third),
                         frame.begin() + static_cast<std::ptrdiff_t>(2 * third)));
      EXPECT_EQ(*harness.adapter.LastCacheTime() != old, refresh) << framing.Name << ", refresh " << refresh;
      harness.Feed(Bytes(frame.begin() + static_cast<std::ptrdiff_t>(2 * third), frame.end()));
      EXPECT_EQ(harness.packets, std::vector<Bytes>({framing.Delivered(message)})) << framing.Name;
    }
  }
}

TEST(CuttingAdapters, DropAPartialMessageThatWaitedTooLong) {
  for (const auto& framing : CuttingFramings()) {
    const Bytes stale = framing.Encode(Text("stale message"));
    BodyHarness harness(framing);
    harness.Feed(Bytes(stale.begin(), stale.begin() + static_cast<std::ptrdiff_t>(stale.size() / 2)));
    harness.adapter.SetLastCacheTime(DataHandlingAdapter::Clock::now() - 2s);
    harness.Feed(framing.Encode(Text("fresh")));
    EXPECT_EQ(harness.packets, std::vector<Bytes>({framing.Delivered(Text("fresh"))})) << framing.Name;
  }
}

TEST(CuttingAdapters, KeepNoMoreThanTheLimitPlusOneReceiveOfAMessageThatNeverEnds) {
  constexpr int32_t kLimit = 1000;
  constexpr size_t kChunk = 100;
  struct Case {
    const char* framing;
    Bytes head;  // begins a message that the filler never ends
    const char* logged;
  };
  const Case cases[] = {
      {"fixed header", LengthHeader(5000, 4), FixedHeaderPackageAdapter::kReceiveTooLong},
      {"terminator", {}, TerminatorPackageAdapter::kNoTerminator},
      {"custom fixed header", Concat({LengthHeader(0x7FFF, 2), {kHeaderMarker}}),
       detail::FilterLoopAdapter::kCacheTooLong},
      {"custom unfixed header", Varint(1u << 20), detail::FilterLoopAdapter::kCacheTooLong},
      {"custom between and", Text("<<"), detail::FilterLoopAdapter::kCacheTooLong},
  };
  std::map<std::string, Framing> framings;
  for (auto& framing : CuttingFramings()) framings.emplace(framing.Name, framing);
  for (const auto& test : cases) {
    const Framing& framing = framings.at(test.framing);
    BodyHarness harness(framing);
    harness.adapter.SetMaxPackageSize(kLimit);
    harness.Feed(test.head);
    size_t fed = test.head.size();
    while (harness.client->Errors().empty() && fed <= test.head.size() + kLimit + kChunk) {
      harness.Feed(Bytes(kChunk, 'z'));
      fed += kChunk;
    }
    EXPECT_LE(fed, test.head.size() + kLimit + kChunk) << test.framing;
    EXPECT_EQ(harness.client->Errors(), std::vector<std::string>({test.logged})) << test.framing;
    harness.Feed(framing.Encode(Text("after")));
    EXPECT_EQ(harness.packets, std::vector<Bytes>({framing.Delivered(Text("after"))})) << test.framing;
  }
}

// ---- The fixed-size adapter ----

TEST(FixedSizePackageAdapter, RefusesARecordSizeBelowOne) {
  for (int32_t size : {0, -1}) EXPECT_THROW(FixedSizePackageAdapter{size}, ArgumentOutOfRangeException);
}

TEST(FixedSizePackageAdapter, PadsEveryRecordWithZerosAndRefusesOneTooLong) {
  {
    // Leave a dirty array in the pool, where the next record's block is likely to come from.
    ByteBlock dirty(8);
    dirty.Write(Bytes(8, 0xFF));
  }
  AdapterHarness<FixedSizePackageAdapter> harness(8);
  harness.adapter.SendInput(Text("abcde"));
  const Bytes first = Text("ab");
  const Bytes second = Text("cde");
  const std::span<const uint8_t> segments[] = {first, second};
  harness.adapter.SendInput(segments);
  const Bytes record = Concat({Text("abcde"), {0, 0, 0}});
  EXPECT_EQ(harness.sent, std::vector<Bytes>({record, record}));

  try {
    harness.adapter.SendInput(Sequence(9));
    ADD_FAILURE() << "a record of 9 bytes was sent";
  } catch (const OverlengthException& error) {
    EXPECT_STREQ(error.what(), "发送的数据包长度大于FixedSize");
  }
  const Bytes nine = Sequence(9);
  const std::span<const uint8_t> tooLong[] = {first, nine};
  EXPECT_THROW(harness.adapter.SendInput(tooLong), OverlengthException);
  IRequestInfo request;
  EXPECT_THROW(harness.adapter.SendInput(request), NotSupportedException);
  EXPECT_EQ(harness.sent.size(), 2u);
}

// ---- The terminator adapter ----

TEST(TerminatorPackageAdapter, RefusesAnEmptyTerminator) {
  EXPECT_THROW(TerminatorPackageAdapter(""), ArgumentException);
  EXPECT_THROW(TerminatorPackageAdapter(0, std::span<const uint8_t>()), ArgumentException);
}

TEST(TerminatorPackageAdapter, CutsAtEachTerminatorAndKeepsItOnlyWhenAsked) {
  struct Case {
    bool reserve;
    std::vector<std::string> pieces;
    std::vector<std::string> delivered;
  };
  const Case cases[] = {
      {false, {"a\r\nb\r\nc", "\r\n"}, {"a", "b", "c"}},
      {false, {"split\r", "\nnext\r\n"}, {"split", "next"}},
      {false, {"\r\r\n"}, {"\r"}},
      {true, {"a\r\nb", "\r\n"}, {"a\r\n", "b\r\n"}},
  };
  for (const auto& test : cases) {
    AdapterHarness<TerminatorPackageAdapter> harness("\r\n");
    harness.adapter.SetReserveTerminatorCode(test.reserve);
    for (const auto& piece : test.pieces) harness.Feed(Text(piece));
    std::vector<Bytes> expected;
    for (const auto& text : test.delivered) expected.push_back(Text(text));
    EXPECT_EQ(harness.bodies, expected) << test.pieces[0];
  }
}

TEST(TerminatorPackageAdapter, AppendsTheTerminatorAndRefusesASendOverTheLimit) {
  AdapterHarness<TerminatorPackageAdapter> harness(0, Text("||"));
  harness.adapter.SetMaxPackageSize(4);
  harness.adapter.SendInput(Text("ab"));
  const Bytes first = Text("a");
  const Bytes second = Text("bcd");
  const std::span<const uint8_t> segments[] = {first, second};
  harness.adapter.SendInput(segments);
  EXPECT_EQ(harness.sent, std::vector<Bytes>({Text("ab||"), Text("abcd||")}));
  try {
    harness.adapter.SendInput(Text("abcde"));
    ADD_FAILURE() << "an overlong message was sent";
  } catch (const OverlengthException& error) {
    EXPECT_STREQ(error.what(), "发送的数据长度大于适配器设定的最大值，接收方可能会抛弃。");
  }
  EXPECT_EQ(harness.sent.size(), 2u);
}

// ---- The filter-driven adapters ----

namespace {

/// Keeps every request with the start code it was given.
struct BracketHarness : AdapterHarness<BracketedAdapter> {
  BracketHarness() {
    onPacket = [this](ByteBlock*, IRequestInfo* request) {
      auto* bracketed = dynamic_cast<BracketedRequest*>(request);
      ASSERT_NE(bracketed, nullptr);
      found.emplace_back(bracketed->StartCode, bracketed->Body);
    };
  }
  std::vector<std::pair<Bytes, Bytes>> found;
};

/// Refuses a start code when its request is told to.
struct PickyRequest : BracketedRequest {
  bool OnParsingStartCode(std::span<const uint8_t> /*startCode*/) override { return !(Refuse && Refuse()); }
  std::function<bool()> Refuse;
};

}  // namespace

TEST(CustomBetweenAndDataHandlingAdapter, SkipsNoiseToTheStartCodeItFound) {
  BracketHarness harness;
  harness.Feed(Text("a<<b>>xx<"));
  harness.Feed(Text("<c>>"));
  using Found = std::vector<std::pair<Bytes, Bytes>>;
  EXPECT_EQ(harness.found, Found({{Text("<<"), Text("b")}, {Text("<<"), Text("c")}}));
}

TEST(CustomBetweenAndDataHandlingAdapter, ARefusedStartCodeIsPassedOver) {
  struct Adapter : BracketedAdapter {
    std::unique_ptr<BracketedRequest> GetInstance() override {
      auto request = std::make_unique<PickyRequest>();
      request->Refuse = [this] { return ++made == 1; };
      return request;
    }
    int made = 0;
  };
  AdapterHarness<Adapter> harness;
  std::vector<Bytes> bodies;
  harness.onPacket = [&](ByteBlock*, IRequestInfo* request) {
    bodies.push_back(PacketBody(nullptr, request));
  };
  harness.Feed(Text("<<one>><<two>>"));
  // The refused start code goes; "one>>" is noise before the next start code.
  EXPECT_EQ(bodies, std::vector<Bytes>({Text("two")}));
}

TEST(CustomBetweenAndDataHandlingAdapter, ABodyBelowMinSizeTakesTheEndCodeAsData) {
  BracketHarness harness;
  harness.adapter.SetMinSize(10);
  harness.Feed(Text("<<abc>>"));
  harness.Feed(Text("123456789>><<"));
  harness.Feed(Text("0123456789>>"));
  ASSERT_EQ(harness.found.size(), 2u);
  EXPECT_EQ(harness.found[0].second, Text("abc>>123456789"));
  EXPECT_EQ(harness.found[1].second, Text("0123456789"));
}

TEST(CustomBigFixedHeaderDataHandlingAdapter, StreamsABodyOfAnyLengthPieceByPiece) {
  AdapterHarness<StreamedAdapter> harness;
  harness.adapter.SetMaxPackageSize(1000);
  std::vector<std::pair<Bytes, int32_t>> delivered;
  harness.onPacket = [&](ByteBlock*, IRequestInfo* request) {
    auto* streamed = dynamic_cast<StreamedRequest*>(request);
    ASSERT_NE(streamed, nullptr);
    delivered.emplace_back(streamed->Body, streamed->Pieces);
  };
  const Bytes body = Sequence(100000);
  harness.FeedInChunks(Concat({LengthHeader(body.size(), 8), body, LengthHeader(0, 8)}), 65536);
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[0].first, body);
  EXPECT_EQ(delivered[0].second, 2);
  EXPECT_TRUE(delivered[1].first.empty());
  EXPECT_TRUE(harness.client->Errors().empty());
}

TEST(CustomBigFixedHeaderDataHandlingAdapter, AFailingRequestIsLoggedDroppedAndTheRestOfItsBodySkipped) {
  struct FailingRequest : StreamedRequest {
    void OnAppendBody(std::span<const uint8_t> piece) override {
      if (!piece.empty() && piece[0] == 0xEE) throw InvalidOperationException("追加失败");
      StreamedRequest::OnAppendBody(piece);
    }
    bool OnFinished() override {
      if (!Body.empty() && Body[0] == 0xEF) throw InvalidOperationException("完成失败");
      return true;
    }
  };
  struct Adapter : StreamedAdapter {
    std::unique_ptr<StreamedRequest> GetInstance() override { return std::make_unique<FailingRequest>(); }
  };
  struct Case {
    Bytes body;
    const char* logged;
  };
  const Case cases[] = {{Concat({{0xEE}, Sequence(300)}), "追加失败"},
                        {Concat({{0xEF}, Sequence(300)}), "完成失败"}};
  for (const auto& test : cases) {
    AdapterHarness<Adapter> harness;
    std::vector<Bytes> bodies;
    harness.onPacket = [&](ByteBlock*, IRequestInfo* request) {
      bodies.push_back(PacketBody(nullptr, request));
    };
    const Bytes stream =
        Concat({LengthHeader(test.body.size(), 8), test.body, LengthHeader(2, 8), Text("ok")});
    harness.FeedInChunks(stream, 100);
    EXPECT_EQ(bodies, std::vector<Bytes>({Text("ok")})) << test.logged;
    EXPECT_EQ(harness.client->Errors(), std::vector<std::string>({test.logged}));
  }
}

TEST(CustomDataHandlingAdapters, AMalformedHeaderIsLoggedAndDropsTheRestOfItsBuffer) {
  const char* negative = "请求的数据体长度不能为负数，已放弃接收";
  struct Case {
    const char* framing;
    Bytes bad;
    const char* logged;
  };
  const Case cases[] = {
      {"custom fixed header", {0xFF, 0xFF, kHeaderMarker}, negative},
      {"custom unfixed header", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, negative},
      {"custom unfixed header", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, "varint too long"},
      {"custom big fixed header", LengthHeader(~uint64_t{0}, 8), negative},
  };
  std::map<std::string, Framing> framings;
  for (auto& framing : CuttingFramings()) framings.emplace(framing.Name, framing);
  for (const auto& test : cases) {
    const Framing& framing = framings.at(test.framing);
    BodyHarness harness(framing);
    harness.Feed(Concat({framing.Encode(Text("before")), test.bad, framing.Encode(Text("lost"))}));
    harness.Feed(framing.Encode(Text("after")));
    EXPECT_EQ(harness.packets, std::vector<Bytes>({Text("before"), Text("after")})) << test.framing;
    EXPECT_EQ(harness.client->Errors(), std::vector<std::string>({test.logged})) << test.framing;
  }
}

TEST(CustomDataHandlingAdapter, AFilterThatNeverConsumesIsStoppedAndLogged) {
  struct Request : IRequestInfo {};
  struct Stuck : CustomDataHandlingAdapter<Request> {
    FilterResult Filter(ByteBlock&, bool, std::unique_ptr<Request>&, int32_t&) override {
      ++calls;
      return FilterResult::GoOn;
    }
    int calls = 0;
  };
  AdapterHarness<Stuck> harness;
  harness.Feed(Text("anything"));
  EXPECT_EQ(harness.adapter.calls, detail::FilterLoopAdapter::kMaxCallsWithoutProgress + 1);
  EXPECT_EQ(harness.client->Errors(), std::vector<std::string>({detail::FilterLoopAdapter::kFilterStuck}));
}

// ---- The loop-back tester ----

TEST(DataAdapterTester, TimesOutWhenFewerPacketsComeThanExpected) {
  auto tester = DataAdapterTester::CreateTester(std::make_shared<FixedHeaderPackageAdapter>(), 7);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_THROW(tester->Run(Sequence(100), 10, 11, 200ms), TimeoutException);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);
}

TEST(DataAdapterTester, PassesOnAFailureOfTheSends) {
  auto tester = DataAdapterTester::CreateTester(std::make_shared<FixedSizePackageAdapter>(4), 7);
  EXPECT_THROW(tester->Run(Sequence(5), 1, 1, 10s), OverlengthException);
}

TEST(DataAdapterTester, DisposeFromItsOwnCallbackEndsTheLoopAndWakesTheRun) {
  std::shared_ptr<DataAdapterTester> tester;
  std::atomic<int> packets{0};
  tester = DataAdapterTester::CreateTester(std::make_shared<FixedHeaderPackageAdapter>(), 3,
                                           [&](ByteBlock*, IRequestInfo*) {
                                             if (++packets == 2) tester->Dispose();
                                           });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_THROW(tester->Run(Sequence(10), 5, 5, 10s), TimeoutException);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_EQ(packets.load(), 2);
}
