/*
 * Exercises ValueByteBlock both as a view over caller-owned bytes and as the owner of its own
 * array, then checks that a QueueDataBytes made by CreateNew holds its own copy of a slice.
 */
#include <corvane/buffers/QueueDataBytes.h>
#include <corvane/buffers/ValueByteBlock.h>

#include <gtest/gtest.h>

using namespace Corvane;

TEST(ValueByteBlock, AViewReadsWithinTheWrappedBytesThoughItsLengthIsZero) {
  std::vector<uint8_t> bytes{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
  ValueByteBlock block{std::span<uint8_t>(bytes)};
  EXPECT_EQ(block.Length(), 0);
  EXPECT_FALSE(block.CanRead());
  EXPECT_TRUE(block.ToArray().empty());
  // Reads are bounded by the 16 wrapped bytes, not by Length(), which stays 0; four little-endian
  // int32 values use them up, so the next byte throws.
  for (int32_t expected = 1; expected <= 4; ++expected) EXPECT_EQ(block.ReadInt32(), expected);
  EXPECT_THROW(block.ReadByte(), IndexOutOfRangeException);
  block.AbsoluteDispose();
  EXPECT_TRUE(block.Using());
}

TEST(ValueByteBlock, SharesTheEncodingsAndMovesItsArray) {
  ValueByteBlock block = ValueByteBlock::Create();
  EXPECT_EQ(block.Capacity(), 65536);
  block.Write(int16_t{-2}, true);
  block.WriteBytesPackage(std::optional<std::vector<uint8_t>>());
  // With true, -2 (0xFFFE) is written high byte first, and the absent package adds the single 0.
  EXPECT_EQ(block.ToArray(), (std::vector<uint8_t>{0xFF, 0xFE, 0}));
  ValueByteBlock moved = std::move(block);
  EXPECT_FALSE(block.Using());
  EXPECT_EQ(moved.Len(), 3);
  moved.Dispose();
  try {
    moved.Clear();
    FAIL();
  } catch (const ObjectDisposedException& e) {
    EXPECT_NE(std::string(e.what()).find("ValueByteBlock"), std::string::npos);
  }
}

TEST(QueueDataBytes, OwnsItsSliceAndCountsItsLength) {
  std::vector<uint8_t> source{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  QueueDataBytes slice(source, 3, 5);
  EXPECT_EQ(slice.Offset(), 3);
  EXPECT_EQ(slice.Size(), 5);
  QueueDataBytes copy = QueueDataBytes::CreateNew(source, 3, 5);
  // Changing the source after the copy shows that Buffer() still holds the old 3.
  source[3] = 99;
  EXPECT_EQ(copy.Offset(), 0);
  EXPECT_EQ(copy.Buffer(), (std::vector<uint8_t>{3, 4, 5, 6, 7}));
  // 8 + 5 = 13 runs past the ten source bytes.
  EXPECT_THROW(QueueDataBytes::CreateNew(source, 8, 5), ArgumentOutOfRangeException);
}
