#include <corvane/buffers/ByteBlock.h>
#include <corvane/buffers/checksums/GZip.h>
#include <corvane/buffers/checksums/GZipDataCompressor.h>

#include <gtest/gtest.h>

#include <random>

using namespace Corvane;

namespace {

using Bytes = std::vector<uint8_t>;

// Text-like bytes that compress, with random runs that do not.
Bytes Sample(size_t size) {
  std::mt19937 random(7);
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i)
    bytes[i] = (i / 4096) % 2 ? static_cast<uint8_t>(random()) : "abcab"[i % 5];
  return bytes;
}

}  // namespace

TEST(GZip, DecompressingTheCompressedFormGivesTheInputBack) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{300}, size_t{3} << 20}) {
    Bytes input = Sample(size);
    Bytes packed = GZip::Compress(input);
    ASSERT_GE(packed.size(), 18u);
    EXPECT_EQ(packed[0], 0x1F);
    EXPECT_EQ(packed[1], 0x8B);
    EXPECT_EQ(GZip::Decompress(packed), input) << size;
  }
  GZipDataCompressor compressor;
  IDataCompressor& generic = compressor;
  Bytes input = Sample(5000);
  EXPECT_EQ(generic.Decompress(generic.Compress(input)), input);
}

TEST(GZip, BlockFormsWriteAtThePosition) {
  Bytes input = Sample(1000);
  ByteBlock block(16);
  block.Write(Bytes(10, 0x55));
  GZip::Compress(block, input);
  ASSERT_GT(block.Len(), 10);
  EXPECT_EQ(block.ToArray(0, 10), Bytes(10, 0x55));

  ByteBlock plain(8);
  plain.Write(Bytes{1, 2});
  auto packed = block.ToArray(10);
  GZip::Decompress(plain, packed);
  EXPECT_EQ(plain.ToArray(0, 2), (Bytes{1, 2}));
  EXPECT_EQ(plain.ToArray(2), input);
}

TEST(GZip, MembersBackToBackDecompressInOrder) {
  Bytes first = Sample(100);
  Bytes second = Sample(700);
  Bytes joined = GZip::Compress(first);
  Bytes next = GZip::Compress(second);
  joined.insert(joined.end(), next.begin(), next.end());
  Bytes expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(GZip::Decompress(joined), expected);
}

TEST(GZip, DataCutShortOrDamagedFails) {
  Bytes packed = GZip::Compress(Sample(2000));
  // Every cut, including the one that drops only the last byte of the trailer.
  for (size_t cut = 0; cut < packed.size(); ++cut) {
    EXPECT_THROW(GZip::Decompress(std::span<const uint8_t>(packed).first(cut)), FormatException) << cut;
  }
  Bytes badChecksum = packed;
  badChecksum[badChecksum.size() - 8] ^= 0x01;
  EXPECT_THROW(GZip::Decompress(badChecksum), FormatException);
  Bytes badSize = packed;
  badSize.back() ^= 0x01;
  EXPECT_THROW(GZip::Decompress(badSize), FormatException);
  Bytes trailingJunk = packed;
  trailingJunk.push_back(0);
  EXPECT_THROW(GZip::Decompress(trailingJunk), FormatException);
  EXPECT_THROW(GZip::Decompress(Bytes{'n', 'o', 't', ' ', 'g', 'z', 'i', 'p'}), FormatException);
}

TEST(GZip, OutputBeforeAFailureStaysInTheBlock) {
  Bytes input = Sample(1 << 20);
  Bytes packed = GZip::Compress(input);
  ByteBlock block(1024);
  EXPECT_THROW(GZip::Decompress(block, std::span<const uint8_t>(packed).first(packed.size() / 2)),
               FormatException);
  ASSERT_GT(block.Len(), 0);
  EXPECT_EQ(block.ToArray(), Bytes(input.begin(), input.begin() + block.Len()));
}
