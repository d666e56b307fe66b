#include <corvane/buffers/converters/BytesExtension.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

#include <corvane/core/Exceptions.h>

namespace Corvane {

namespace {

constexpr const char* kRangeLeavesArray = "索引超出了数组界限。";
constexpr const char* kEmptyPattern = "查找的字节序列不能为空。";
constexpr const char* kHexDigits = "0123456789ABCDEF";
// Whole groups of three bytes, so that chunks encode without padding in between.
constexpr size_t kBase64ChunkBytes = 3u << 20;

// The start of the leftmost occurrence of `pattern` in `range`, or null.
const uint8_t* Find(std::span<const uint8_t> range, std::span<const uint8_t> pattern) {
  if (range.size() < pattern.size()) return nullptr;
  return static_cast<const uint8_t*>(memmem(range.data(), range.size(), pattern.data(), pattern.size()));
}

// The part of [offset, end) that lies inside `source`; `leaves` tells whether some of it did not.
std::span<const uint8_t> InsidePart(std::span<const uint8_t> source, int64_t offset, int64_t end,
                                    bool& leaves) {
  auto size = static_cast<int64_t>(source.size());
  leaves = offset < 0 || end > size;
  int64_t first = std::clamp<int64_t>(offset, 0, size);
  int64_t last = std::clamp<int64_t>(end, first, size);
  return source.subspan(static_cast<size_t>(first), static_cast<size_t>(last - first));
}

int32_t LastByteIndex(std::span<const uint8_t> source, const uint8_t* match, size_t patternSize) {
  return static_cast<int32_t>(match - source.data() + static_cast<ptrdiff_t>(patternSize) - 1);
}

}  // namespace

int32_t IndexOfFirst(std::span<const uint8_t> srcByteArray, int32_t offset, int32_t length,
                     std::span<const uint8_t> subByteArray) {
  if (length < 0 || static_cast<size_t>(length) < subByteArray.size()) return -1;
  if (subByteArray.empty()) return offset;
  // A scan from a negative offset fails at its first byte.
  if (offset < 0) throw IndexOutOfRangeException(kRangeLeavesArray);
  bool leaves = false;
  auto range = InsidePart(srcByteArray, offset, int64_t{offset} + length, leaves);
  if (const uint8_t* match = Find(range, subByteArray))
    return LastByteIndex(srcByteArray, match, subByteArray.size());
  if (leaves) throw IndexOutOfRangeException(kRangeLeavesArray);
  return -1;
}

std::vector<int32_t> IndexOfInclude(std::span<const uint8_t> srcByteArray, int32_t offset, int32_t length,
                                    std::span<const uint8_t> subByteArray) {
  std::vector<int32_t> found;
  if (length < 0 || static_cast<size_t>(length) < subByteArray.size() || offset >= length) return found;
  if (subByteArray.empty()) throw IndexOutOfRangeException(kEmptyPattern);
  bool leaves = false;
  auto range = InsidePart(srcByteArray, offset, length, leaves);
  // The scan always runs to the end of the range, so it would get to the outside part.
  if (leaves) throw IndexOutOfRangeException(kRangeLeavesArray);
  while (const uint8_t* match = Find(range, subByteArray)) {
    found.push_back(LastByteIndex(srcByteArray, match, subByteArray.size()));
    range = range.subspan(static_cast<size_t>(match - range.data()) + subByteArray.size());
  }
  return found;
}

std::string ByBytesToHexString(std::span<const uint8_t> buffer, int32_t offset, int32_t length,
                               std::string_view splite) {
  if (offset < 0 || length < 0 ||
      static_cast<int64_t>(offset) + length > static_cast<int64_t>(buffer.size())) {
    throw ArgumentOutOfRangeException("偏移量和长度超出了数组的范围。", "offset");
  }
  std::string text;
  if (length == 0) return text;
  text.reserve(static_cast<size_t>(length) * (2 + splite.size()));
  for (auto byte : buffer.subspan(static_cast<size_t>(offset), static_cast<size_t>(length))) {
    if (!text.empty()) text += splite;
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0x0F];
  }
  return text;
}

std::string ToBase64(std::span<const uint8_t> data) {
  std::string text;
  text.reserve((data.size() + 2) / 3 * 4);
  while (!data.empty()) {
    auto chunk = data.first(std::min(data.size(), kBase64ChunkBytes));
    size_t start = text.size();
    // EVP_EncodeBlock writes 4 characters per 3 bytes and a terminating NUL.
    text.resize(start + (chunk.size() + 2) / 3 * 4 + 1);
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data() + start), chunk.data(),
                                  static_cast<int>(chunk.size()));
    text.resize(start + static_cast<size_t>(written));
    data = data.subspan(chunk.size());
  }
  return text;
}

}  // namespace Corvane
