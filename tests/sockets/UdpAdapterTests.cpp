/*
 * Checks the UDP adapters without a network, by joining their send and receive callbacks in
 * memory. A harness binds an adapter to a fake session and records what it emits and delivers;
 * datagrams cut by a sending harness, or built by hand, are then fed to a receiving one in a
 * chosen order. The tests cover the fragment format, reassembly, limits, expiry and error
 * reporting. The last test drives the package adapter from several threads through
 * UdpDataAdapterTester.
 */
#include <corvane/sockets/adapters/NormalUdpDataHandlingAdapter.h>
#include <corvane/sockets/adapters/OverlengthException.h>
#include <corvane/sockets/adapters/UdpDataAdapterTester.h>
#include <corvane/sockets/adapters/UdpFrame.h>
#include <corvane/sockets/adapters/UdpPackageAdapter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

#include "AdapterTestSupport.h"

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<uint8_t>;
using EndPoint = UdpDataHandlingAdapter::EndPoint;

const char* kTooLong = "发送数据大于设定值，相同解析器可能无法收到有效数据，已终止发送";

// Neighbouring bytes differ by 31 modulo 256, so misplaced fragments show: seed 1 starts 7, 38,
// 69. Seeds 1 and 2 give messages that differ at every position.
Bytes Message(size_t size, uint32_t seed = 1) {
  Bytes bytes(size);
  for (size_t index = 0; index < size; ++index) bytes[index] = static_cast<uint8_t>(index * 31 + seed * 7);
  return bytes;
}

/// An adapter bound to a session with a recording logger, with what it emits and delivers.
template <class TAdapter>
struct UdpHarness {
  // Both callbacks capture this harness's address, so it must stay in place while its adapter is
  // in use; a copy's adapter would still record into the original.
  UdpHarness() {
    adapter->OnLoaded(session);
    adapter->SetSendCallBack([this](const EndPoint&, std::span<const uint8_t> datagram) {
      sent.emplace_back(datagram.begin(), datagram.end());
    });
    adapter->SetReceivedCallBack([this](const EndPoint& remote, ByteBlock* block, IRequestInfo* request) {
      // These adapters hand over raw bytes only, so a request object would be an error.
      EXPECT_EQ(request, nullptr);
      // Stores a copy of the content, because the block passed by Feed exists only for the
      // duration of that call.
      received.push_back({remote, block->ToArray()});
    });
  }

  void Feed(const Bytes& datagram, const EndPoint& from = std::nullopt) {
    // ByteBlock takes a writable span, while the caller's datagram is const and may be fed again.
    Bytes copy = datagram;
    ByteBlock block{std::span<uint8_t>(copy)};
    adapter->ReceivedInput(from, block);
  }
  void FeedAll(const std::vector<Bytes>& datagrams, const EndPoint& from = std::nullopt) {
    for (const auto& datagram : datagrams) Feed(datagram, from);
  }
  std::vector<Bytes> Messages() const {
    std::vector<Bytes> messages;
    for (const auto& entry : received) messages.push_back(entry.second);
    return messages;
  }

  std::shared_ptr<FakeUdpSession> session = std::make_shared<FakeUdpSession>();
  std::shared_ptr<TAdapter> adapter = std::make_shared<TAdapter>();
  std::vector<Bytes> sent;
  std::vector<std::pair<EndPoint, Bytes>> received;
};

using PackageHarness = UdpHarness<UdpPackageAdapter>;

// Uses a fresh sender for each call and returns the datagrams in sending order, so the FIN
// fragment comes last.
std::vector<Bytes> Fragments(const Bytes& message, int32_t mtu = UdpPackageAdapter::kDefaultMtu) {
  PackageHarness sender;
  sender.adapter->SetMTU(mtu);
  sender.adapter->SendInput(std::nullopt, message);
  return sender.sent;
}

/// A fragment datagram made by hand; a FIN fragment carries `crc`.
Bytes Craft(int64_t id, uint16_t sn, bool fin, const Bytes& payload, std::array<uint8_t, 2> crc = {}) {
  // The header takes 11 bytes: the ID in the first 8, the SN in the next 2 and the flags at index
  // 10, where 0x80 marks the FIN. In a FIN fragment the two CRC bytes follow the payload.
  Bytes datagram(UdpFrame::kHeaderLength);
  UdpFrame::WriteHeader(datagram.data(), id, sn, fin);
  datagram.insert(datagram.end(), payload.begin(), payload.end());
  if (fin) datagram.insert(datagram.end(), crc.begin(), crc.end());
  return datagram;
}

// Polls every millisecond and returns as soon as the condition holds, so a generous timeout costs
// time only on failure.
template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace

TEST(UdpFrame, ProtectsTheMessageWithCrc16Arc) {
  const std::string digits = "123456789";
  // The nine digits are the customary check input for CRC algorithms, and CRC-16/ARC gives 0xBB3D
  // for them. The high byte comes first.
  EXPECT_EQ(UdpFrame::MessageCrc(std::span(reinterpret_cast<const uint8_t*>(digits.data()), digits.size())),
            (std::array<uint8_t, 2>{0xBB, 0x3D}));
}

TEST(UdpPackageAdapter, CutsEachMessageSizeIntoTheDatagramsOfTheFormatAndReassemblesIt) {
  struct Case {
    size_t size;
    std::vector<size_t> datagrams;
  };
  // A full datagram carries 1472 - 11 = 1461 payload bytes. 717 of them hold 1,047,537 bytes, and
  // the remaining 1039 plus 11 header and 2 CRC bytes make 1052.
  std::vector<size_t> mebibyte(717, 1472);
  mebibyte.push_back(1052);
  // The sizes sit around the point where the CRC stops fitting. 1459 bytes fill one datagram
  // exactly (11 + 1459 + 2). With 1460 there is no room for the CRC, so an empty FIN of 13 bytes
  // follows; 1462 moves one payload byte into the FIN, making 14.
  const Case cases[] = {
      {1, {14}},          {1459, {1472}},     {1460, {1471, 13}},
      {1461, {1472, 13}}, {1462, {1472, 14}}, {1048576, mebibyte},
  };
  for (const auto& test : cases) {
    const Bytes message = Message(test.size);
    const auto datagrams = Fragments(message);
    std::vector<size_t> sizes;
    for (const auto& datagram : datagrams) sizes.push_back(datagram.size());
    EXPECT_EQ(sizes, test.datagrams) << test.size << " bytes";

    UdpFrame first;
    ASSERT_TRUE(first.Parse(datagrams.front()));
    for (size_t index = 0; index < datagrams.size(); ++index) {
      UdpFrame frame;
      ASSERT_TRUE(frame.Parse(datagrams[index]));
      EXPECT_EQ(frame.ID, first.ID);
      EXPECT_EQ(frame.SN, index);
      const bool last = index + 1 == datagrams.size();
      EXPECT_EQ(datagrams[index][10], last ? 0x80 : 0x00);
      if (last) {
        // The CRC covers the whole message, not just the fragment that carries it.
        EXPECT_EQ(frame.Crc, UdpFrame::MessageCrc(message));
      }
    }

    PackageHarness receiver;
    receiver.FeedAll(datagrams);
    EXPECT_EQ(receiver.Messages(), std::vector<Bytes>({message})) << test.size << " bytes";
    // A delivered package must also be forgotten, or finished messages would pile up in the
    // adapter.
    EXPECT_EQ(receiver.adapter->PendingCount(), 0u);
  }
}

TEST(UdpPackageAdapter, ReassemblesFragmentsInAnyOrderAndIgnoresDuplicates) {
  const Bytes message = Message(10000);
  const auto datagrams = Fragments(message);
  // A fixed seed makes the shuffled orders the same on each run with a given library.
  std::mt19937 random(3);
  auto reversed = datagrams;
  std::reverse(reversed.begin(), reversed.end());
  auto shuffled = datagrams;
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  auto doubled = datagrams;
  // The FIN is left out of the duplicates. Copies that arrive after delivery start a new package,
  // and without a second FIN that one cannot complete and deliver the message twice.
  doubled.insert(doubled.end(), datagrams.begin(), datagrams.end() - 1);
  std::shuffle(doubled.begin(), doubled.end() - 1, random);
  for (const auto& order : {reversed, shuffled, doubled}) {
    PackageHarness receiver;
    receiver.FeedAll(order);
    EXPECT_EQ(receiver.Messages(), std::vector<Bytes>({message}));
  }
}

TEST(UdpPackageAdapter, IgnoresDatagramsTooShortToBeFragments) {
  PackageHarness receiver;
  // 11 bytes are a bare header with no payload. The 12-byte datagram below would do as a plain
  // fragment, but its FIN flag calls for two CRC bytes, hence at least 13.
  receiver.Feed(Bytes(11, 0));
  Bytes shortFin(12, 0);
  shortFin[10] = 0x80;
  receiver.Feed(shortFin);
  EXPECT_TRUE(receiver.received.empty());
  EXPECT_EQ(receiver.adapter->PendingCount(), 0u);
  EXPECT_TRUE(receiver.session->Errors().empty());
}

TEST(UdpPackageAdapter, DropsAnAlteredPackageAndExpiresAnIncompleteOne) {
  const auto datagrams = Fragments(Message(5000));
  PackageHarness receiver;
  receiver.adapter->SetTimeout(50ms);
  auto altered = datagrams;
  // Index 20 lies behind the 11 header bytes, so a payload bit is flipped. All fragments still
  // arrive and only the CRC can reveal the damage.
  altered[1][20] ^= 1;
  receiver.FeedAll(altered);
  EXPECT_TRUE(receiver.received.empty());
  EXPECT_EQ(receiver.adapter->PendingCount(), 0u);

  // The same ID is used again, which works only if the damaged package was fully dropped. Without
  // its first fragment this one stays pending until the 50 ms timeout removes it.
  receiver.FeedAll(std::vector<Bytes>(datagrams.begin() + 1, datagrams.end()));
  EXPECT_EQ(receiver.adapter->PendingCount(), 1u);
  EXPECT_TRUE(WaitUntil([&] { return receiver.adapter->PendingCount() == 0; }));
  receiver.Feed(datagrams[0]);  // the late fragment starts a package of its own
  EXPECT_TRUE(receiver.received.empty());
}

TEST(UdpPackageAdapter, DeliversOnlyPackagesWhoseFragmentsTileTheMessageExactly) {
  const Bytes ten = Message(10, 1);
  const Bytes five = Message(5, 2);
  // Joins the parts in the given order, as the CRC is taken over the message and not over the
  // separate fragments.
  auto crcOf = [](std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return UdpFrame::MessageCrc(joined);
  };
  struct Case {
    const char* name;
    std::vector<Bytes> datagrams;
    size_t delivered;
  };
  // Fragments before the FIN must share one length, so 10, 5, 10 fails although its CRC fits. In
  // the third case three fragments have come by the FIN at SN 2, as many as it calls for, yet SN 1
  // is missing: counting is not enough. Strays that come after the FIN are ignored, so those
  // packages are still delivered. An empty message is not delivered even with a matching CRC.
  const Case cases[] = {
      {"whole",
       {Craft(1, 0, false, ten), Craft(1, 1, false, ten), Craft(1, 2, true, five, crcOf({ten, ten, five}))},
       1},
      {"a short fragment before the end",
       {Craft(1, 0, false, ten), Craft(1, 1, false, five), Craft(1, 2, true, ten, crcOf({ten, five, ten}))},
       0},
      {"a fragment far past the FIN",
       {Craft(1, 0, false, ten), Craft(1, 60000, false, ten), Craft(1, 2, true, ten, crcOf({ten, ten})),
        Craft(1, 1, false, ten)},
       0},
      {"a fragment past a FIN that came first",
       {Craft(1, 1, true, five, crcOf({ten, five})), Craft(1, 40000, false, ten), Craft(1, 0, false, ten)},
       1},
      {"a second FIN",
       {Craft(1, 1, true, five, crcOf({ten, five})), Craft(1, 3, true, five), Craft(1, 0, false, ten)},
       1},
      {"an empty message", {Craft(1, 0, true, {}, crcOf({}))}, 0},
  };
  for (const auto& test : cases) {
    PackageHarness receiver;
    receiver.FeedAll(test.datagrams);
    EXPECT_EQ(receiver.received.size(), test.delivered) << test.name;
  }
}

TEST(UdpPackageAdapter, KeepsThePackagesOfDifferentSendersApart) {
  const Bytes first = Message(4000, 1);
  const Bytes second = Message(4000, 2);
  const auto firstDatagrams = Fragments(first);
  auto secondDatagrams = Fragments(second);
  // Overwriting the ID does not upset the CRC, which covers only the message. ID and SN now agree
  // between the two sets, so the sender's address alone separates them.
  for (auto& datagram : secondDatagrams)
    std::copy_n(firstDatagrams[0].begin(), 8, datagram.begin());  // same ID
  const UdpEndPoint one{"10.0.0.1", 7000};
  const UdpEndPoint two{"fe80::1", 7000};

  PackageHarness receiver;
  for (size_t index = 0; index < firstDatagrams.size(); ++index) {
    receiver.Feed(secondDatagrams[index], two);
    receiver.Feed(firstDatagrams[index], one);
  }
  ASSERT_EQ(receiver.received.size(), 2u);
  // The second sender's datagram goes in first in each round, so its message is also complete
  // first.
  EXPECT_EQ(receiver.received[0], (std::pair<EndPoint, Bytes>(two, second)));
  EXPECT_EQ(receiver.received[1], (std::pair<EndPoint, Bytes>(one, first)));
}

TEST(UdpPackageAdapter, DropsAnIncomingPackageLongerThanItsLimitWithALogLine) {
  PackageHarness receiver;
  // Payloads add up as 1461, 2922, 4383: the third fragment passes 3000 and causes the drop with a
  // single log line. The fourth, the FIN, then finds no package and opens a new one.
  receiver.adapter->SetMaxPackageSize(3000);
  receiver.FeedAll(Fragments(Message(5000)));
  EXPECT_TRUE(receiver.received.empty());
  EXPECT_EQ(receiver.session->Errors(), std::vector<std::string>({"数据长度大于设定的最大值。"}));
  EXPECT_EQ(receiver.adapter->PendingCount(), 1u);  // the fragment after the drop begins anew
}

TEST(UdpPackageAdapter, RefusesToSendWhatItCannotNumberOrItsLimitForbids) {
  struct Case {
    int32_t mtu;
    size_t size;
    size_t datagrams;  // 0: refused
  };
  // At MTU 12 each fragment holds one payload byte. 65535 bytes plus the closing FIN use all 65536
  // values of the 16-bit SN, so one byte more cannot be numbered. An empty message is no error; it
  // just sends nothing.
  const Case cases[] = {
      {1472, UdpDataHandlingAdapter::kDefaultMaxPackageSize, 718},
      {1472, UdpDataHandlingAdapter::kDefaultMaxPackageSize + 1, 0},
      {1472, 0, 0},
      {12, 65535, 65536},
      {12, 65536, 0},
  };
  for (const auto& test : cases) {
    PackageHarness sender;
    sender.adapter->SetMTU(test.mtu);
    const Bytes message(test.size, 1);
    if (test.datagrams == 0 && test.size > 0) {
      try {
        sender.adapter->SendInput(std::nullopt, message);
        ADD_FAILURE() << test.size << " bytes were sent at MTU " << test.mtu;
      } catch (const OverlengthException& error) {
        EXPECT_STREQ(error.what(), kTooLong);
      }
    } else {
      sender.adapter->SendInput(std::nullopt, message);
    }
    // Also checked after a refusal: the size has to be judged before the first datagram goes out,
    // or the receiver would be left with a partial package.
    EXPECT_EQ(sender.sent.size(), test.datagrams) << test.size << " bytes at MTU " << test.mtu;
  }
}

TEST(UdpPackageAdapter, TakesItsStrideFromTheFirstFragmentWhateverTheSendersMtu) {
  PackageHarness sender;
  // 11 bytes would hold the header and no payload, so this value does not take effect.
  sender.adapter->SetMTU(11);
  EXPECT_EQ(sender.adapter->MTU(), 1472);
  // Leaves 589 payload bytes per fragment, whereas the receiver below keeps its default MTU.
  // Offsets computed from the receiver's own setting would put the fragments in the wrong places.
  sender.adapter->SetMTU(600);
  const Bytes message = Message(3000);
  const Bytes tail = Message(100, 9);
  // The two segments form one message of 3100 bytes. The sixth fragment starts at 2945 and so
  // spans the seam at 3000.
  std::span<const uint8_t> segments[] = {message, tail};
  sender.adapter->SendInput(std::nullopt, segments);
  EXPECT_EQ(sender.sent.front().size(), 600u);

  PackageHarness receiver;
  receiver.FeedAll(sender.sent);
  Bytes joined = message;
  joined.insert(joined.end(), tail.begin(), tail.end());
  EXPECT_EQ(receiver.Messages(), std::vector<Bytes>({joined}));
  IRequestInfo request;
  EXPECT_THROW(sender.adapter->SendInput(request), NotSupportedException);
}

TEST(NormalUdpDataHandlingAdapter, PassesDatagramsThroughAndJoinsSegmentLists) {
  UdpHarness<NormalUdpDataHandlingAdapter> harness;
  const UdpEndPoint peer{"127.0.0.1", 9};
  // More than a real UDP datagram can carry, which shows that this adapter neither cuts nor checks
  // for that; only its package limit applies.
  const Bytes big = Message(70000);
  harness.adapter->SendInput(peer, big);
  harness.Feed(big, peer);
  EXPECT_EQ(harness.received, (std::vector<std::pair<EndPoint, Bytes>>{{peer, big}}));

  const Bytes head = {1, 2};
  const Bytes rest = {3};
  std::span<const uint8_t> segments[] = {head, rest};
  harness.adapter->SendInput(peer, segments);
  EXPECT_EQ(harness.sent, std::vector<Bytes>({big, {1, 2, 3}}));

  // Each segment fits the limit by itself (2 bytes and 1 byte), so the refusal proves that the sum
  // is what counts.
  harness.adapter->SetMaxPackageSize(2);
  try {
    harness.adapter->SendInput(peer, segments);
    ADD_FAILURE() << "an overlong segment list was sent";
  } catch (const OverlengthException& error) {
    EXPECT_STREQ(error.what(), kTooLong);
  }
  IRequestInfo request;
  EXPECT_THROW(harness.adapter->SendInput(request), NotSupportedException);
}

TEST(NormalUdpDataHandlingAdapter, LogsAHandlerFailureAndServesOneSessionForLife) {
  UdpHarness<NormalUdpDataHandlingAdapter> harness;
  // Replaces the harness's recording callback. The exception must stay inside ReceivedInput and
  // end up in the session's log, so one bad handler call does not reach the receiving code.
  harness.adapter->SetReceivedCallBack(
      [](const EndPoint&, ByteBlock*, IRequestInfo*) { throw FormatException("坏数据报"); });
  EXPECT_NO_THROW(harness.Feed({1, 2, 3}));
  EXPECT_EQ(harness.session->Errors(), std::vector<std::string>({"坏数据报"}));

  EXPECT_TRUE(harness.adapter->IsLoaded());
  // Even a fresh session is refused once the adapter has been loaded.
  EXPECT_THROW(harness.adapter->OnLoaded(std::make_shared<FakeUdpSession>()), InvalidOperationException);
}

TEST(UdpDataAdapterTester, CarriesLargeMessagesThroughConcurrentReassembly) {
  auto adapter = std::make_shared<UdpPackageAdapter>();
  const Bytes message = Message(1048576);
  // Atomic because the tester may call back on threads other than this one.
  std::atomic<int> intact{0};
  std::atomic<bool> disposed{false};
  std::atomic<int> late{0};
  auto tester = UdpDataAdapterTester::CreateTester(adapter, 4, [&](ByteBlock* block, IRequestInfo*) {
    if (disposed) ++late;
    if (block->Span().size() == message.size() &&
        std::equal(message.begin(), message.end(), block->Span().begin())) {
      ++intact;
    }
  });
  tester->Run(message, 8, 8, 60s);
  // Checked before the second Run, whose single message could raise the count.
  EXPECT_EQ(intact.load(), 8);

  try {
    // Sends one message but waits for two, so the call can end only through its 100 ms timeout.
    tester->Run(message, 1, 2, 100ms);
    ADD_FAILURE() << "more messages came out than went in";
  } catch (const TimeoutException& error) {
    EXPECT_STREQ(error.what(), "操作超时");
  }
  tester->Dispose();  // the timed-out message may still be in flight
  // Set only after Dispose has returned, so a callback that sees it ran too late. The callback
  // uses locals of this test, which is why none may run from here on.
  disposed = true;
  EXPECT_EQ(late.load(), 0);
}
