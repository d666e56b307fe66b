/*
 * Feeds byte blocks into the pass-through, caching and fixed-header adapters by hand and checks
 * what their callbacks give out. The harness binds an adapter to a fake connection with a
 * recording logger: Feed pushes bytes in, the received callback stores the bodies, and the send
 * callback stores the writes. The tests go from the adapter base through the cache to cutting
 * received streams and framing sends, and end with the buffer that gathers a partial body. Where a
 * cache has to be old, its time stamp is moved back instead of sleeping.
 */
#include <corvane/sockets/adapters/CacheDataHandlingAdapter.h>
#include <corvane/sockets/adapters/FixedHeaderPackageAdapter.h>
#include <corvane/sockets/adapters/NormalDataHandlingAdapter.h>
#include <corvane/sockets/adapters/OverlengthException.h>
#include <corvane/sockets/adapters/PartialMessage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "AdapterTestSupport.h"

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;

namespace {

/// A frame as a peer writes it: the body length in `type`'s width, little endian, then the body.
Bytes Frame(const Bytes& body, FixedHeaderType type = FixedHeaderType::Int) {
  // The enum's numeric value is the header width in bytes, so a five-byte body under Int becomes
  // 5, 0, 0, 0 and then the body.
  return Framed(LengthHeader(body.size(), static_cast<int>(type)), body);
}

/// A fixed-header adapter whose every packet is a block without a request.
struct FixedHeaderHarness : AdapterHarness<FixedHeaderPackageAdapter> {
  explicit FixedHeaderHarness(FixedHeaderType type = FixedHeaderType::Int) : AdapterHarness(type) {
    // The base constructor has finished by now, which is early enough because packets start with
    // Feed. The base callback stores the block's bytes before it calls this, so bodies.back() is
    // the packet at hand.
    onPacket = [this](ByteBlock* block, IRequestInfo* request) {
      EXPECT_NE(block, nullptr);
      EXPECT_EQ(request, nullptr);
      if (onBody) onBody(bodies.back());
    };
  }
  // Runs inside the adapter's own delivery of a packet, so a handler set here can throw into the
  // adapter, dispose it or reset it in the middle of a receive.
  std::function<void(const Bytes&)> onBody;
};

// The using declarations republish the cache calls so that a test can drive them directly. The
// overrides do nothing, which leaves the cache as the one thing under test.
class ExposedCacheAdapter : public CacheDataHandlingAdapter {
 public:
  using CacheDataHandlingAdapter::Cache;
  using CacheDataHandlingAdapter::TryGetCache;
  bool CanSplicingSend() const override { return false; }
  bool CanSendRequestInfo() const override { return false; }

 protected:
  void PreviewReceived(ByteBlock&) override {}
  void PreviewSend(std::span<const uint8_t>) override {}
  void PreviewSend(IRequestInfo&) override {}
  void PreviewSend(TransferBytes) override {}
};

}  // namespace

// ---- The adapter base and the pass-through adapter ----

TEST(DataHandlingAdapter, ServesOneConnectionForLife) {
  NormalDataHandlingAdapter adapter;
  auto first = std::make_shared<FakeTcpClient>();
  auto second = std::make_shared<FakeTcpClient>();
  adapter.OnLoaded(first);
  try {
    adapter.OnLoaded(second);
    FAIL() << "a second connection was accepted";
  } catch (const InvalidOperationException& error) {
    EXPECT_STREQ(error.what(), "此适配器已被其他终端使用，请重新创建对象。");
  }
  // The refused call must leave the first binding as it was.
  EXPECT_EQ(adapter.Client(), first);
}

TEST(DataHandlingAdapter, DoesNotKeepItsConnectionAlive) {
  NormalDataHandlingAdapter adapter;
  auto client = std::make_shared<FakeTcpClient>();
  adapter.OnLoaded(client);
  std::weak_ptr<FakeTcpClient> watch = client;
  // This was the last strong reference held by the test, so the weak pointer expires here unless
  // the adapter holds one too. Client() then has to give null rather than a dangling pointer.
  client.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(adapter.Client(), nullptr);
}

TEST(NormalDataHandlingAdapter, PassesTheReceivedBlockItselfAndRefusesListsAndRequests) {
  NormalDataHandlingAdapter adapter;
  ByteBlock* seen = nullptr;
  adapter.SetReceivedCallBack([&](ByteBlock* block, IRequestInfo* request) {
    seen = block;
    EXPECT_EQ(request, nullptr);
  });
  Bytes sent;
  adapter.SetSendCallBack([&](std::span<const uint8_t> bytes) { sent.assign(bytes.begin(), bytes.end()); });

  Bytes data = Sequence(5);
  ByteBlock block{std::span<uint8_t>(data)};
  adapter.ReceivedInput(block);
  // Compares addresses: the handler gets the caller's block, not a copy with equal bytes.
  EXPECT_EQ(seen, &block);

  // Starting at offset 2 of 1 to 5 shows that the adapter goes by the span's own start and length,
  // which gives 3, 4, 5.
  adapter.SendInput(std::span<const uint8_t>(data).subspan(2));
  EXPECT_EQ(sent, Bytes({3, 4, 5}));
  std::span<const uint8_t> segments[] = {data};
  EXPECT_THROW(adapter.SendInput(segments), NotSupportedException);
  IRequestInfo request;
  EXPECT_THROW(adapter.SendInput(request), NotSupportedException);
}

TEST(NormalDataHandlingAdapter, LogsAHandlerFailureWithoutPassingItOn) {
  NormalDataHandlingAdapter adapter;
  auto client = std::make_shared<FakeTcpClient>();
  // The failure is recorded by the connection's logger, so the adapter must be bound before the
  // input arrives.
  adapter.OnLoaded(client);
  adapter.SetReceivedCallBack([](ByteBlock*, IRequestInfo*) { throw FormatException("坏包"); });
  Bytes data = Sequence(3);
  ByteBlock block{std::span<uint8_t>(data)};
  EXPECT_NO_THROW(adapter.ReceivedInput(block));
  EXPECT_EQ(client->Errors(), std::vector<std::string>({"坏包"}));
}

TEST(DataHandlingAdapter, IgnoresInputOnceDisposed) {
  NormalDataHandlingAdapter adapter;
  int packets = 0;
  adapter.SetReceivedCallBack([&](ByteBlock*, IRequestInfo*) { ++packets; });
  // No connection is bound in this test; the disposed state alone has to keep the callback from
  // running.
  adapter.Dispose();
  Bytes data = Sequence(3);
  ByteBlock block{std::span<uint8_t>(data)};
  adapter.ReceivedInput(block);
  EXPECT_EQ(packets, 0);
}

// ---- The cache of cutting adapters ----

TEST(CacheDataHandlingAdapter, AFreshCacheBlockStaysCachedAndATakenCopyEmptiesIt) {
  ExposedCacheAdapter adapter;
  adapter.Cache(Sequence(3));
  adapter.Cache(Sequence(2, 10));
  ByteBlock* first = nullptr;
  ByteBlock* second = nullptr;
  // The pointer overload lends the cached block and leaves it in place, so two calls give the same
  // address. Both cached pieces are joined in that one block.
  ASSERT_TRUE(adapter.TryGetCache(first));
  ASSERT_TRUE(adapter.TryGetCache(second));
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->ToArray(), Bytes({1, 2, 3, 10, 11}));

  Bytes copy;
  // The overload that fills a Bytes takes the data out, so the call after it finds nothing and
  // returns false.
  ASSERT_TRUE(adapter.TryGetCache(copy));
  EXPECT_EQ(copy, Bytes({1, 2, 3, 10, 11}));
  EXPECT_FALSE(adapter.TryGetCache(copy));
}

TEST(CacheDataHandlingAdapter, DropsAStaleCacheOnlyWhenTheTimeOutIsEnabled) {
  for (bool enabled : {true, false}) {
    ExposedCacheAdapter adapter;
    adapter.SetCacheTimeoutEnable(enabled);
    adapter.Cache(Sequence(3));
    // The time-out itself is left at its default, which ten seconds must exceed for the enabled
    // case to drop the bytes. With the time-out disabled the same old bytes still come out.
    adapter.SetLastCacheTime(DataHandlingAdapter::Clock::now() - 10s);
    Bytes copy;
    EXPECT_EQ(adapter.TryGetCache(copy), !enabled) << "enabled " << enabled;
  }
}

TEST(CacheDataHandlingAdapter, ANewCacheStartsTheClockAndFurtherPiecesRefreshItOnlyWhenAsked) {
  for (bool refresh : {true, false}) {
    ExposedCacheAdapter adapter;
    adapter.SetUpdateCacheTimeWhenRev(refresh);
    const auto before = DataHandlingAdapter::Clock::now();
    adapter.Cache(Sequence(3));
    ASSERT_TRUE(adapter.LastCacheTime().has_value());
    // Not strictly greater, because the clock may show the same tick for both readings.
    EXPECT_GE(*adapter.LastCacheTime(), before);

    const auto old = DataHandlingAdapter::Clock::now() - 10s;
    adapter.SetLastCacheTime(old);
    // The cache already holds three bytes, so this piece continues it. With refreshing on, the
    // stamp moves away from `old`; with it off, the stamp must stay exactly `old`.
    adapter.Cache(Sequence(1));
    EXPECT_EQ(*adapter.LastCacheTime() != old, refresh) << "refresh " << refresh;
  }
}

// ---- The fixed-header adapter: receiving ----

TEST(FixedHeaderPackageAdapter, DeliversEveryBodyInOrderHoweverTheStreamIsCut) {
  // The longest body, 200 bytes, still fits a one-byte header, so the same list serves all three
  // widths. The empty bodies are frames made of a header alone.
  const std::vector<Bytes> bodies = {Sequence(5), {}, Sequence(200), Sequence(1, 7), {}, Sequence(3, 40)};
  for (auto type : {FixedHeaderType::Byte, FixedHeaderType::Ushort, FixedHeaderType::Int}) {
    Bytes stream;
    for (const auto& body : bodies) {
      auto frame = Frame(body, type);
      stream.insert(stream.end(), frame.begin(), frame.end());
    }
    // The small chunks split headers and bodies at shifting places. With four-byte headers, the
    // first chunk of 64 holds two whole frames (9 and 4 bytes), the next header and 47 bytes of
    // the 200-byte body. The last size feeds the whole stream as one block.
    for (size_t chunk :
         {size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{5}, size_t{7}, size_t{64}, stream.size()}) {
      FixedHeaderHarness harness(type);
      harness.FeedInChunks(stream, chunk);
      EXPECT_EQ(harness.bodies, bodies) << "width " << static_cast<int>(type) << ", chunks of " << chunk;
      EXPECT_TRUE(harness.client->Errors().empty());
    }
  }
}

TEST(FixedHeaderPackageAdapter, DeliversEveryBodyInOrderUnderRandomCuts) {
  // The fixed seed repeats the same bodies and cuts on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  std::vector<Bytes> bodies;
  Bytes stream;
  for (int index = 0; index < 300; ++index) {
    // The first byte follows the index and wraps after 255, so neighbouring bodies differ even at
    // equal length and a mix-up between them shows.
    bodies.push_back(Sequence(random() % 700, static_cast<uint8_t>(index)));
    auto frame = Frame(bodies.back());
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  FixedHeaderHarness harness;
  for (size_t offset = 0; offset < stream.size();) {
    // Between 1 and 1500 bytes, capped by what is left. It is at least 1, so the loop always moves
    // on, and a chunk may end inside a header or span several frames.
    size_t chunk = std::min<size_t>(stream.size() - offset, 1 + random() % 1500);
    harness.Feed(Bytes(stream.begin() + offset, stream.begin() + offset + chunk));
    offset += chunk;
  }
  EXPECT_EQ(harness.bodies, bodies);
}

TEST(FixedHeaderPackageAdapter, DeliversAnEmptyBodyAsSoonAsItsHeaderIsThere) {
  FixedHeaderHarness harness;
  // The empty frame ends the block, so it must be delivered without waiting for a further byte to
  // arrive.
  harness.Feed(Concat({Frame(Sequence(2)), Frame({})}));
  EXPECT_EQ(harness.bodies, std::vector<Bytes>({Sequence(2), {}}));

  // The same for a header that comes in two halves: the four zeros together announce length 0 and
  // complete the third packet.
  harness.Feed({0, 0});
  harness.Feed({0, 0});
  EXPECT_EQ(harness.bodies.size(), 3u);
  EXPECT_TRUE(harness.bodies.back().empty());
}

TEST(FixedHeaderPackageAdapter, ReceivesABodyOfExactlyTheLimitAndRefusesOneByteMore) {
  FixedHeaderHarness harness;
  // The limit is inclusive: a body of exactly this size passes.
  harness.Feed(Frame(Bytes(DataHandlingAdapter::kDefaultMaxPackageSize, 0x5A)));
  ASSERT_EQ(harness.bodies.size(), 1u);
  EXPECT_EQ(harness.bodies[0].size(), static_cast<size_t>(DataHandlingAdapter::kDefaultMaxPackageSize));

  auto tooLong = Frame(Bytes(DataHandlingAdapter::kDefaultMaxPackageSize + 1, 0x5A));
  // The header and 96 body bytes are enough, because the refusal rests on the announced length and
  // not on what has arrived.
  harness.Feed(Bytes(tooLong.begin(), tooLong.begin() + 100));
  // This block starts on a frame boundary and must be cut normally, which shows that nothing of
  // the refused message is still waited for.
  harness.Feed(Frame(Sequence(3)));
  EXPECT_EQ(harness.client->Errors(), std::vector<std::string>({"接收数据长度大于设定值，已放弃接收"}));
  ASSERT_EQ(harness.bodies.size(), 2u);
  EXPECT_EQ(harness.bodies[1], Sequence(3));
}

TEST(FixedHeaderPackageAdapter, ABadLengthIsLoggedAndDropsTheRestOfItsBuffer) {
  struct Case {
    const char* name;
    Bytes header;
    int32_t minPackageSize;
    const char* logged;
  };
  const Case cases[] = {
      {"negative", {0xFF, 0xFF, 0xFF, 0xFF}, 0, "接收数据长度错误，已放弃接收"},
      {"below the minimum", {2, 0, 0, 0}, 3, "接收数据长度小于设定值，已放弃接收"},
  };
  for (const auto& test : cases) {
    FixedHeaderHarness harness;
    // The whole frames below carry 4, 5 and 6 bytes, all above the minimum of 3, so the bare
    // header announcing 2 is the one that is refused.
    harness.adapter.SetMinPackageSize(test.minPackageSize);
    // The four-byte body comes before the bad header and is delivered. The five-byte one sits
    // behind it in the same buffer and is lost, since a bad length leaves no way to find the next
    // frame's start. Cutting starts afresh with the next buffer.
    harness.Feed(Concat({Frame(Sequence(4)), test.header, Frame(Sequence(5))}));
    harness.Feed(Frame(Sequence(6)));
    EXPECT_EQ(harness.bodies, std::vector<Bytes>({Sequence(4), Sequence(6)})) << test.name;
    EXPECT_EQ(harness.client->Errors(), std::vector<std::string>({test.logged})) << test.name;
  }
}

TEST(FixedHeaderPackageAdapter, AHandlerFailureIsLoggedAndCuttingGoesOn) {
  FixedHeaderHarness harness;
  harness.onBody = [](const Bytes& body) {
    // The harness has stored the body before this throws, so the failed packet still appears in
    // bodies.
    if (body.size() == 2) throw InvalidOperationException("处理失败");
  };
  auto stream = Concat({Frame(Sequence(1)), Frame(Sequence(2)), Frame(Sequence(3))});
  harness.Feed(Bytes(stream.begin(), stream.end() - 1));  // the last body stays partial across the failure
  harness.Feed(Bytes(stream.end() - 1, stream.end()));
  EXPECT_EQ(harness.bodies, std::vector<Bytes>({Sequence(1), Sequence(2), Sequence(3)}));
  EXPECT_EQ(harness.client->Errors(), std::vector<std::string>({"处理失败"}));
}

TEST(FixedHeaderPackageAdapter, DropsAPartialMessageThatWaitedTooLong) {
  FixedHeaderHarness harness;
  auto late = Frame(Sequence(3));
  // The header and one of three body bytes are left waiting.
  harness.Feed(Bytes(late.begin(), late.begin() + 5));
  harness.adapter.SetLastCacheTime(DataHandlingAdapter::Clock::now() - 2s);
  // If the stale piece were kept, the first two bytes of this header would be taken as the two
  // missing body bytes, and everything after them would be misread.
  harness.Feed(Frame({9}));
  EXPECT_EQ(harness.bodies, std::vector<Bytes>({{9}}));
}

TEST(FixedHeaderPackageAdapter, KeepsAPartialMessageForeverWhenTheCacheTimeOutIsOff) {
  FixedHeaderHarness harness;
  harness.adapter.SetCacheTimeoutEnable(false);
  auto frame = Frame(Sequence(3));
  // The cuts leave the message waiting twice, first with half a header and then with one body
  // byte. The stamp is moved back an hour each time, so both states have to ignore it.
  harness.Feed(Bytes(frame.begin(), frame.begin() + 2));
  harness.adapter.SetLastCacheTime(DataHandlingAdapter::Clock::now() - 1h);
  harness.Feed(Bytes(frame.begin() + 2, frame.begin() + 5));
  harness.adapter.SetLastCacheTime(DataHandlingAdapter::Clock::now() - 1h);
  harness.Feed(Bytes(frame.begin() + 5, frame.end()));
  EXPECT_EQ(harness.bodies, std::vector<Bytes>({Sequence(3)}));
}

TEST(FixedHeaderPackageAdapter, StartsTheCacheClockWithEachNewPartialMessage) {
  FixedHeaderHarness harness;
  harness.adapter.SetUpdateCacheTimeWhenRev(false);
  harness.Feed(Frame({1}));  // the first receive resets
  const auto old = DataHandlingAdapter::Clock::now() - 900ms;
  harness.adapter.SetLastCacheTime(old);

  auto frame = Frame(Sequence(10));
  // The header and two of ten body bytes begin a new partial message. It must be stamped even with
  // refreshing off; otherwise it would inherit `old` and could expire too early.
  harness.Feed(Bytes(frame.begin(), frame.begin() + 6));
  ASSERT_GT(*harness.adapter.LastCacheTime(), old);
  const auto started = *harness.adapter.LastCacheTime();
  // These two bytes extend the same message, so with refreshing off the stamp has to stay equal to
  // `started`.
  harness.Feed(Bytes(frame.begin() + 6, frame.begin() + 8));
  EXPECT_EQ(*harness.adapter.LastCacheTime(), started);
  harness.Feed(Bytes(frame.begin() + 8, frame.end()));
  EXPECT_EQ(harness.bodies.back(), Sequence(10));
}

TEST(FixedHeaderPackageAdapter, StopsCuttingWhenDisposedFromItsOwnHandler) {
  FixedHeaderHarness harness;
  // Dispose runs while the adapter is still cutting a block that holds three whole frames. It has
  // to notice this once the handler returns, so the two frames behind the first are not delivered.
  harness.onBody = [&](const Bytes&) { harness.adapter.Dispose(); };
  harness.Feed(Concat({Frame(Sequence(1)), Frame(Sequence(2)), Frame(Sequence(3))}));
  EXPECT_EQ(harness.bodies.size(), 1u);
}

TEST(FixedHeaderPackageAdapter, SurvivesAResetFromItsOwnHandlerWhileCompletingABody) {
  FixedHeaderHarness harness;
  harness.onBody = [&](const Bytes&) { harness.adapter.Reset(); };
  auto first = Frame(Sequence(8));
  // The header and two of eight body bytes wait, so the next block first completes this message,
  // and Reset is called while the adapter is in the middle of doing so. The second frame in that
  // block must still come out.
  harness.Feed(Bytes(first.begin(), first.begin() + 6));
  harness.Feed(Concat({Bytes(first.begin() + 6, first.end()), Frame(Sequence(2))}));
  EXPECT_EQ(harness.bodies, std::vector<Bytes>({Sequence(8), Sequence(2)}));
}

// ---- The fixed-header adapter: sending ----

TEST(FixedHeaderPackageAdapter, FramesOneBufferOrASegmentListAsOneWrite) {
  FixedHeaderHarness harness;
  Bytes data = Sequence(9);
  // Five bytes from offset 2 are 3 to 7, framed behind the length 5.
  harness.adapter.SendInput(std::span<const uint8_t>(data).subspan(2, 5));
  Bytes first = {1, 2};
  Bytes second = {3};
  std::span<const uint8_t> segments[] = {first, second};
  harness.adapter.SendInput(segments);
  // An empty list produces no write at all, not even a header with length 0, so `sent` holds two
  // frames.
  harness.adapter.SendInput(DataHandlingAdapter::TransferBytes{});
  EXPECT_EQ(harness.sent, std::vector<Bytes>({{5, 0, 0, 0, 3, 4, 5, 6, 7}, {3, 0, 0, 0, 1, 2, 3}}));
  IRequestInfo request;
  EXPECT_THROW(harness.adapter.SendInput(request), NotSupportedException);
}

TEST(FixedHeaderPackageAdapter, RefusesSendsOutsideTheLimitsOrTheHeaderAndWritesNothing) {
  struct Case {
    FixedHeaderType type;
    int32_t minPackageSize;
    size_t allowed;  // sent
    size_t refused;  // thrown
    const char* text;
  };
  const char* tooLong = "发送数据大于设定值，相同解析器可能无法收到有效数据，已终止发送";
  // With the narrow headers the limit comes from the header's range: one byte can state 255 but
  // not 256, two bytes 65535 but not 65536. The last row checks the lower limit, where exactly the
  // minimum passes.
  const Case cases[] = {
      {FixedHeaderType::Int, 0, DataHandlingAdapter::kDefaultMaxPackageSize,
       DataHandlingAdapter::kDefaultMaxPackageSize + 1, tooLong},
      {FixedHeaderType::Byte, 0, 255, 256, tooLong},
      {FixedHeaderType::Ushort, 0, 65535, 65536, tooLong},
      {FixedHeaderType::Int, 4, 4, 3, "发送数据小于设定值，相同解析器可能无法收到有效数据，已终止发送"},
  };
  for (const auto& test : cases) {
    FixedHeaderHarness harness(test.type);
    harness.adapter.SetMinPackageSize(test.minPackageSize);
    Bytes allowed(test.allowed, 1);
    harness.adapter.SendInput(allowed);
    ASSERT_EQ(harness.sent.size(), 1u);
    // One write holds header and body together, so 255 bytes under a one-byte header give 256.
    EXPECT_EQ(harness.sent[0].size(), test.allowed + static_cast<size_t>(test.type));

    Bytes refused(test.refused, 1);
    try {
      harness.adapter.SendInput(refused);
      ADD_FAILURE() << test.refused << " bytes were framed";
    } catch (const CorvaneException& error) {
      EXPECT_STREQ(error.what(), test.text);
    }
    // The list path must apply the same check as the single buffer. After both refusals `sent`
    // still holds just the allowed frame, so no header went out ahead of the throw.
    std::span<const uint8_t> segments[] = {refused};
    EXPECT_THROW(harness.adapter.SendInput(segments), CorvaneException);
    EXPECT_EQ(harness.sent.size(), 1u);
  }
}

TEST(FixedHeaderPackageAdapter, ReadsWhatItWrites) {
  for (auto type : {FixedHeaderType::Byte, FixedHeaderType::Ushort, FixedHeaderType::Int}) {
    FixedHeaderHarness sender(type);
    FixedHeaderHarness receiver(type);
    // 255 is the largest body that all three widths can state. The empty buffer is sent as a bare
    // header, unlike an empty segment list, and comes back as an empty body.
    std::vector<Bytes> bodies = {Sequence(0), Sequence(1), Sequence(255)};
    for (const auto& body : bodies) sender.adapter.SendInput(body);
    for (const auto& frame : sender.sent) receiver.Feed(frame);
    EXPECT_EQ(receiver.bodies, bodies);
  }
}

TEST(PartialMessage, ReservesNoMoreThanAFewTimesWhatHasArrivedAndKeepsEveryByte) {
  // The length is the peer's word: ten mebibytes announced with five bytes sent reserve little.
  constexpr int32_t kAnnounced = 10 * 1024 * 1024;
  detail::PartialMessage message;
  message.Begin(kAnnounced);
  std::mt19937 random(7);
  Bytes expected;
  Bytes piece(5, 0x5A);
  while (!message.Complete()) {
    // Append returns how many bytes it took, which is fewer than offered when a piece runs past
    // the announced length. The surplus is left out of `expected`.
    const size_t taken = message.Append(piece);
    expected.insert(expected.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(taken));
    const auto received = static_cast<int64_t>(expected.size());
    // The first capacity is a floor for small amounts; beyond it the reserve may not exceed the
    // received bytes times the growth factor.
    ASSERT_LE(message.Reserved(), std::max<int64_t>(detail::PartialMessage::kFirstCapacity,
                                                    received * detail::PartialMessage::kGrowth));
    // At least one byte, so the loop ends. The fill is the low byte of the count so far, which
    // makes a misplaced piece likely to show in the final comparison.
    piece.assign(std::uniform_int_distribution<size_t>(1, 300000)(random), static_cast<uint8_t>(received));
  }
  // Growth stops exactly at the announced length instead of overshooting it.
  EXPECT_EQ(message.Reserved(), kAnnounced);
  auto block = message.Take();
  ASSERT_EQ(block->Len(), kAnnounced);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), block->Buffer()));
}
