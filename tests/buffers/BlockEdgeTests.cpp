// Edge cases of the byte blocks that hostile input reached.

#include <corvane/buffers/ByteBlock.h>
#include <corvane/buffers/ValueByteBlock.h>

#include <gtest/gtest.h>

using namespace Corvane;

TEST(BlockEdge, ReadingIntoAnEmptyArrayReadsNothing) {
  std::vector<uint8_t> bytes{1, 2, 3};
  ByteBlock block{std::span<uint8_t>(bytes)};
  std::vector<uint8_t> target;
  EXPECT_EQ(block.Read(target, 0), 0);
  EXPECT_EQ(block.Read(std::span<uint8_t>()), 0);
  EXPECT_EQ(block.Position(), 0);
  ValueByteBlock value(16);
  EXPECT_EQ(value.Read(std::span<uint8_t>()), 0);
}
