#include <corvane/buffers/converters/BytesExtension.h>
#include <corvane/core/Exceptions.h>

#include <gtest/gtest.h>

#include <string_view>

using namespace Corvane;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

}  // namespace

TEST(BytesExtension, IndexOfFirstGivesTheLastByteOfTheLeftmostMatch) {
  struct Case {
    Bytes source;
    int32_t offset;
    int32_t length;
    Bytes pattern;
    int32_t expected;
  };
  const Case cases[] = {
      {{0x78, 0x0D, 0x0D, 0x0A}, 0, 4, {0x0D, 0x0A}, 3},
      {{0x61, 0x0D, 0x0A, 0x0D, 0x0A}, 0, 5, {0x0D, 0x0A, 0x0D, 0x0A}, 4},
      {{0x61, 0x62, 0x61, 0x62, 0x61, 0x62}, 2, 3, {0x61, 0x62}, 3},
      {Of("aab"), 0, 3, Of("ab"), 2},
      {Of("aaab"), 0, 4, Of("aab"), 3},  // a partial match that breaks must not hide a later start
      {Of("abc"), 1, 2, {}, 1},          // the empty pattern gives the offset
      {Of("abc"), 0, 1, Of("ab"), -1},   // the range is shorter than the pattern
      {Of("abc"), 0, 3, Of("x"), -1},
      {Of("abab"), 1, 2, Of("ab"), -1},  // an occurrence past the range does not count
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IndexOfFirst(c.source, c.offset, c.length, c.pattern), c.expected)
        << std::string(c.source.begin(), c.source.end()) << " @" << c.offset;
  }
}

TEST(BytesExtension, IndexOfFirstFailsOnlyWhenTheScanLeavesTheArray) {
  Bytes source = Of("xxab");
  EXPECT_EQ(IndexOfFirst(source, 0, 100, Of("ab")), 3);  // found before the range leaves the array
  EXPECT_THROW(IndexOfFirst(source, 0, 100, Of("zz")), IndexOutOfRangeException);
  EXPECT_THROW(IndexOfFirst(source, 3, 2, Of("bq")), IndexOutOfRangeException);
  EXPECT_THROW(IndexOfFirst(source, -1, 3, Of("ab")), IndexOutOfRangeException);
  EXPECT_THROW(IndexOfFirst(source, INT32_MAX, INT32_MAX, Of("ab")), IndexOutOfRangeException);
}

TEST(BytesExtension, IndexOfIncludeFindsEveryMatchWithoutOverlapBeforeTheEndIndex) {
  struct Case {
    Bytes source;
    int32_t offset;
    int32_t end;
    Bytes pattern;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {
      {{0x2D, 0x2D, 0x78, 0x2D, 0x2D, 0x78}, 0, 6, {0x2D, 0x2D, 0x78}, {2, 5}},
      {{0x2D, 0x2D, 0x78, 0x2D, 0x2D, 0x78}, 0, 5, {0x2D, 0x2D, 0x78}, {2}},
      {Of("aab"), 0, 3, Of("ab"), {2}},
      {Of("abab"), 0, 4, Of("ab"), {1, 3}},
      {Of("aaaa"), 0, 4, Of("aa"), {1, 3}},
      {Of("aaab"), 0, 4, Of("aab"), {3}},
      {Of("abab"), 1, 4, Of("ab"), {3}},
      {Of("abab"), 4, 4, {}, {}},  // offset not below the end: empty, even for the empty pattern
      {Of("abab"), 0, 1, Of("ab"), {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IndexOfInclude(c.source, c.offset, c.end, c.pattern), c.expected)
        << std::string(c.source.begin(), c.source.end()) << " @" << c.offset << ".." << c.end;
  }
  EXPECT_THROW(IndexOfInclude(Of("abab"), 0, 4, {}), IndexOutOfRangeException);
  EXPECT_THROW(IndexOfInclude(Of("abab"), 0, 9, Of("ab")), IndexOutOfRangeException);
  EXPECT_THROW(IndexOfInclude(Of("abab"), -2, 4, Of("ab")), IndexOutOfRangeException);
}

TEST(BytesExtension, HexTextIsUpperCaseWithTheSeparatorBetweenNeighbours) {
  Bytes bytes{0x0A, 0xFF};
  EXPECT_EQ(ByBytesToHexString(bytes, 0, 2, "-"), "0A-FF");
  EXPECT_EQ(ByBytesToHexString(bytes, 0, 2, {}), "0AFF");
  EXPECT_EQ(ByBytesToHexString(bytes, 1, 1, "-"), "FF");
  EXPECT_EQ(ByBytesToHexString(bytes, 2, 0, "-"), "");
  EXPECT_THROW(ByBytesToHexString(bytes, 1, 2), ArgumentOutOfRangeException);
  EXPECT_THROW(ByBytesToHexString(bytes, -1, 1), ArgumentOutOfRangeException);
  EXPECT_THROW(ByBytesToHexString(bytes, 0, -1), ArgumentOutOfRangeException);
}

TEST(BytesExtension, Base64MatchesTheStandardVectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) EXPECT_EQ(ToBase64(Of(plain)), encoded) << plain;
  EXPECT_EQ(ToBase64(Bytes{0xFB, 0xFF}), "+/8=");
  Bytes large(100000, 0xAB);
  std::string text = ToBase64(large);
  EXPECT_EQ(text.size(), (large.size() + 2) / 3 * 4);
  EXPECT_EQ(text.find('\n'), std::string::npos);
}
