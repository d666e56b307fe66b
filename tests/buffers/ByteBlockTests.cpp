#include <corvane/buffers/ByteBlock.h>
#include <corvane/buffers/packages/RouterPackage.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace Corvane;

namespace {

std::vector<uint8_t> Bytes(const ByteBlock& block) {
  return {block.Buffer(), block.Buffer() + block.Len()};
}

}  // namespace

TEST(ByteBlock, WritesTheWireEncodings) {
  struct Case {
    const char* name;
    std::function<void(ByteBlock&)> write;
    std::vector<uint8_t> expected;
  };
  std::vector<Case> cases = {
      {"int32", [](ByteBlock& b) { b.Write(int32_t{1}); }, {1, 0, 0, 0}},
      {"int32 big", [](ByteBlock& b) { b.Write(int32_t{1}, true); }, {0, 0, 0, 1}},
      {"int16", [](ByteBlock& b) { b.Write(int16_t{-2}); }, {0xFE, 0xFF}},
      {"float", [](ByteBlock& b) { b.Write(1.0f); }, {0, 0, 0x80, 0x3F}},
      {"char", [](ByteBlock& b) { b.Write(u'A'); }, {0x41, 0}},
      {"bool", [](ByteBlock& b) { b.Write(true); }, {1}},
      {"null string", [](ByteBlock& b) { b.Write(std::optional<std::string>()); }, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"empty string", [](ByteBlock& b) { b.Write(""); }, {0, 0, 0, 0}},
      {"e acute", [](ByteBlock& b) { b.Write("\xC3\xA9"); }, {2, 0, 0, 0, 0xC3, 0xA9}},
      {"null package", [](ByteBlock& b) { b.WriteBytesPackage(std::optional<std::vector<uint8_t>>()); }, {0}},
      {"empty package", [](ByteBlock& b) { b.WriteBytesPackage(std::vector<uint8_t>()); }, {1, 0, 0, 0, 0}},
      {"utc date",
       [](ByteBlock& b) {
         b.Write(DateTime{5, DateTimeKind::Utc});
       },
       {5, 0, 0, 0, 0, 0, 0, 0x40}},
      {"span", [](ByteBlock& b) { b.Write(TimeSpan(7)); }, {7, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    ByteBlock block(64);
    c.write(block);
    EXPECT_EQ(Bytes(block), c.expected) << c.name;
  }
}

TEST(ByteBlock, ReadsBackWhatItWrote) {
  ByteBlock block(16);
  block.Write(int32_t{-7}).Write(uint64_t{1} << 40, true).Write(2.5).Write("héllo").Write(true);
  block.Write(DateTime{12345, DateTimeKind::Unspecified}).WriteBytesPackage(std::vector<uint8_t>{1, 2, 3});
  block.SeekToStart();
  EXPECT_EQ(block.ReadInt32(), -7);
  EXPECT_EQ(block.ReadUInt64(true), uint64_t{1} << 40);
  EXPECT_EQ(block.ReadDouble(), 2.5);
  EXPECT_EQ(block.ReadString(), "héllo");
  EXPECT_TRUE(block.ReadBoolean());
  EXPECT_EQ(block.ReadDateTime().Ticks, 12345);
  EXPECT_EQ(block.ReadBytesPackage(), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(block.Position(), block.Length());
}

TEST(ByteBlock, ReadsNeverPassTheDataEvenInsideAPooledArray) {
  ByteBlock block(1024);
  block.Write(int32_t{3}).Write(uint8_t{0x41});  // a string count of 3 with one byte behind it
  block.SeekToStart();
  EXPECT_THROW(block.ReadString(), IndexOutOfRangeException);

  block.Reset();
  block.Write(uint8_t{1}).Write(int32_t{-1});
  block.SeekToStart();
  EXPECT_THROW(block.ReadBytesPackage(), IndexOutOfRangeException);

  block.Reset();
  block.Write(uint8_t{1}).Write(int32_t{100}).Write(uint8_t{9});
  block.SeekToStart();
  int64_t position = 0;
  int32_t length = 0;
  EXPECT_THROW(block.TryReadBytesPackageInfo(position, length), IndexOutOfRangeException);

  block.SetPosition(block.Length());
  EXPECT_THROW(block.ReadByte(), IndexOutOfRangeException);
  block.SetPosition(-1);
  EXPECT_THROW(block.ReadInt16(), IndexOutOfRangeException);
}

TEST(ByteBlock, NegativeStringCountsReadAsNullAndMarkersAreChecked) {
  std::vector<uint8_t> bytes{0xFB, 0xFF, 0xFF, 0xFF, 0, 1, 2};
  ByteBlock block{std::span<uint8_t>(bytes)};
  EXPECT_EQ(block.ReadString(), std::nullopt);
  EXPECT_EQ(block.Position(), 4);
  EXPECT_TRUE(block.ReadIsNull());
  EXPECT_FALSE(block.ReadIsNull());
  try {
    block.ReadIsNull();
    FAIL();
  } catch (const FormatException& e) {
    EXPECT_STREQ(e.what(), kNullMarkerText);
  }
}

TEST(ByteBlock, GrowsGeometricallyAndKeepsItsData) {
  ByteBlock block(65536);
  std::vector<uint8_t> data(65537, 7);
  block.Write(data);
  EXPECT_EQ(block.Capacity(), 98304);
  EXPECT_EQ(block.Length(), 65537);
  ByteBlock small(10);
  small.Write(std::vector<uint8_t>(100));
  EXPECT_EQ(small.Capacity(), 109);
  ByteBlock empty(0);
  empty.Write(std::vector<uint8_t>(5));
  EXPECT_EQ(empty.Capacity(), 5);

  // Writing a block's own bytes into itself across a growth copies them first.
  ByteBlock self(4);
  self.Write(std::vector<uint8_t>{1, 2, 3, 4});
  self.Write(std::span<const uint8_t>(self.Buffer(), 4));
  EXPECT_EQ(Bytes(self), (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST(ByteBlock, LengthAndCapacityRules) {
  ByteBlock block(8);
  block.SetLength(8);
  EXPECT_THROW(block.SetLength(9), ArgumentOutOfRangeException);
  EXPECT_THROW(block.SetLength(-1), ArgumentOutOfRangeException);
  block.SetCapacity(4);
  EXPECT_EQ(block.Length(), 4);
  EXPECT_THROW(block.SetCapacity(2, true), ArgumentOutOfRangeException);
  EXPECT_EQ(block.Seek(-4, SeekOrigin::End), 0);
  ByteBlock::SetRatio(1.2f);
  EXPECT_EQ(ByteBlock::Ratio(), 1.5f);
}

TEST(ByteBlock, DisposalReturnsThePooledArrayOnce) {
  BytePool& pool = BytePool::Default();
  pool.AddSizeKey(4096);
  auto block = std::make_unique<ByteBlock>(4096);
  int64_t before = pool.GetPoolSize();
  block->SetHolding(true);
  block->Dispose();
  EXPECT_TRUE(block->Using());
  block->SetHolding(false);
  EXPECT_FALSE(block->Using());
  block->Dispose();
  EXPECT_EQ(pool.GetPoolSize(), before + 4096);
  EXPECT_THROW(block->Write(int32_t{1}), ObjectDisposedException);
  block->Write(std::span<const uint8_t>());  // a zero-count write never fails

  std::vector<uint8_t> caller{1, 2, 3};
  ByteBlock view{std::span<uint8_t>(caller)};
  view.Dispose();
  EXPECT_TRUE(view.Using());
  EXPECT_EQ(view.ReadByte(), 1);
  view.AbsoluteDispose();
  EXPECT_FALSE(view.Using());
}

TEST(ByteBlock, AsynchronousTwinsRunTheSameOperations) {
  auto block = BytePool::GetByteBlock(64);
  EXPECT_EQ(block->Capacity(), 64);
  EXPECT_EQ(block->WriteAsync(int32_t{1}, true).Get(), block.get());
  block->WriteAsync(std::string("hi")).Get();
  block->WriteNullAsync().Get();
  block->WritePackageAsync(std::make_shared<const WaitPackage>()).Get();
  block->SeekToStartAsync().Get();
  EXPECT_EQ(block->ReadInt32Async(false).Get(), 16777216);
  EXPECT_EQ(block->ReadStringAsync().Get(), "hi");
  EXPECT_TRUE(block->ReadIsNullAsync().Get());
  EXPECT_NE(block->ReadPackageAsync<WaitPackage>().Get(), nullptr);
  EXPECT_THROW(block->ReadByteAsync().Get(), CorvaneException);
  block->Dispose();
}

namespace {

// Runs a test in a zone eight hours east of UTC without daylight saving, so that local dates
// have an offset whatever zone the machine is in.
class ByteBlockInEasternZone : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* zone = std::getenv("TZ")) m_savedZone = zone;
    setenv("TZ", "CST-8", 1);
    tzset();
  }
  void TearDown() override {
    if (m_savedZone) {
      setenv("TZ", m_savedZone->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  static constexpr int64_t kHour = 36'000'000'000;
  static constexpr uint64_t kLocalFlag = 1ULL << 63;
  static constexpr int64_t kWrap = int64_t{1} << 62;

 private:
  std::optional<std::string> m_savedZone;
};

}  // namespace

TEST_F(ByteBlockInEasternZone, LocalDatesTravelAsUtcTicksAndComeBackLocal) {
  const int64_t newYear2024Utc = DateTime::kUnixEpochTicks + 1'704'067'200LL * 10'000'000;
  struct Case {
    const char* name;
    int64_t localTicks;
    uint64_t binary;
  };
  const Case cases[] = {
      {"2024-01-01 08:00 local", newYear2024Utc + 8 * kHour,
       static_cast<uint64_t>(newYear2024Utc) | kLocalFlag},
      // Seven hours before the range in UTC: stored wrapped, and unwrapped on reading.
      {"0001-01-01 01:00 local", kHour, static_cast<uint64_t>(kWrap - 7 * kHour) | kLocalFlag},
  };
  for (const auto& c : cases) {
    ByteBlock block(16);
    block.Write(DateTime{c.localTicks, DateTimeKind::Local});
    block.SeekToStart();
    EXPECT_EQ(static_cast<uint64_t>(block.ReadInt64()), c.binary) << c.name;
    block.SeekToStart();
    DateTime back = block.ReadDateTime();
    EXPECT_EQ(back.Ticks, c.localTicks) << c.name;
    EXPECT_EQ(back.Kind, DateTimeKind::Local) << c.name;
  }
}

TEST_F(ByteBlockInEasternZone, LocalDatesFromAPeerStayInsideTheRange) {
  // Any bits may arrive; the top two bits 11 read as local too.
  const uint64_t received[] = {static_cast<uint64_t>(DateTime::kMaxTicks) | kLocalFlag,
                               static_cast<uint64_t>(DateTime::kMaxTicks + 1) | kLocalFlag, ~uint64_t{0}};
  for (uint64_t binary : received) {
    ByteBlock block(16);
    block.Write(static_cast<int64_t>(binary)).SeekToStart();
    DateTime date = block.ReadDateTime();
    EXPECT_GE(date.Ticks, 0) << std::hex << binary;
    EXPECT_LE(date.Ticks, DateTime::kMaxTicks) << std::hex << binary;
    EXPECT_EQ(date.Kind, DateTimeKind::Local) << std::hex << binary;
  }
}
