#include <corvane/buffers/ValueByteBlock.h>
#include <corvane/buffers/serialization/SerializeConvert.h>

#include <gtest/gtest.h>

using namespace Corvane;

TEST(ObjectFraming, NullIsFourZeroBytesWhateverTheSerializer) {
  for (auto type :
       {SerializationType::FastBinary, SerializationType::Json, static_cast<SerializationType>(9)}) {
    ByteBlock block(64);
    WriteObject(block, std::optional<int32_t>(), type);
    WriteObject(block, std::shared_ptr<std::string>(), type);
    EXPECT_EQ(block.ToArray(), std::vector<uint8_t>(8, 0));
    block.SeekToStart();
    EXPECT_EQ(ReadObject<std::optional<int32_t>>(block, type), std::nullopt);
    EXPECT_EQ(ReadObject<int32_t>(block, type), 0);
    EXPECT_EQ(block.Position(), 8);
  }
}

TEST(ObjectFraming, FastBinaryReadsExactlyTheFramedBytesAndSkipsPastThem) {
  ByteBlock block(64);
  WriteObject(block, std::string("hi"));
  block.Write(uint8_t{0xEE});  // the frame below claims one byte more than its FastBinary value
  std::vector<uint8_t> wire = block.ToArray();
  wire[0] += 1;
  ByteBlock read{std::span<uint8_t>(wire)};
  EXPECT_EQ(ReadObject<std::string>(read), "hi");
  EXPECT_EQ(read.Position(), static_cast<int64_t>(wire.size()));

  ValueByteBlock value(64);
  WriteObject(value, int32_t{7});
  value.SeekToStart();
  EXPECT_EQ(ReadObject<int32_t>(value), 7);
}

TEST(ObjectFraming, RefusesLengthsOutsideTheBlockAndUndefinedSerializers) {
  std::vector<uint8_t> wire{10, 0, 0, 0, 1, 2};
  ByteBlock block{std::span<uint8_t>(wire)};
  EXPECT_THROW(ReadObject<int32_t>(block), ArgumentOutOfRangeException);

  ByteBlock out(64);
  try {
    WriteObject(out, int32_t{1}, static_cast<SerializationType>(9));
    FAIL();
  } catch (const CorvaneException& e) {
    EXPECT_STREQ(e.what(), "未定义的序列化类型");
  }
  EXPECT_EQ(out.Length(), 0);
}

TEST(SerializeConvert, FastBinaryBytesAreOneExactFrame) {
  std::vector<uint8_t> bytes = SerializeConvert::FastBinarySerialize(int32_t{1});
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 4, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(SerializeConvert::FastBinaryDeserialize<int32_t>(bytes), 1);
}
