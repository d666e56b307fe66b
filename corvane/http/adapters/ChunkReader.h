#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace Corvane::detail {

/// A resumable reader of the chunked transfer coding: size line (extensions ignored, an empty size
/// refused), data passed on as it comes, the checked "\r\n" after it, and trailer lines, which are
/// skipped. Feed it whatever arrived; it consumes what it can.
class ChunkReader {
 public:
  enum class Result : uint8_t { NeedMore, End };
  /// Receives each run of body bytes.
  using Sink = std::function<void(std::span<const uint8_t> bytes)>;

  /// The longest size or trailer line accepted.
  static constexpr size_t kMaxLine = 8192;

  /// Consumes from `data`, giving body bytes to `sink`; sets `consumed`. End once the last chunk
  /// and its trailers are read. FormatException for a malformed coding.
  Result Read(std::span<const uint8_t> data, size_t& consumed, const Sink& sink);
  void Reset() { *this = ChunkReader(); }

 private:
  enum class State : uint8_t { SizeLine, Data, DataEnd, Trailer };
  State m_state = State::SizeLine;
  int64_t m_remaining = 0;
};

}  // namespace Corvane::detail
