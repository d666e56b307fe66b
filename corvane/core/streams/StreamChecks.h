#pragma once
// The checks that the ...Async twins of the streams make at the call, before their work starts, so
// that a refused call throws to its caller instead of failing a task.

#include <cstdint>

#include <corvane/core/Exceptions.h>
#include <corvane/core/Stream.h>

namespace Corvane::detail {

inline constexpr const char* kStreamNotWritableMessage = "该流不允许写入。";
inline constexpr const char* kNegativeNumberMessage = "需要非负数。";

/// NotSupportedException ("Seek") for a stream that cannot seek.
inline void CheckSeek(const Stream& stream) {
  if (!stream.CanSeek()) throw NotSupportedException("Seek");
}

/// ArgumentOutOfRangeException for a negative length; NotSupportedException for a stream that
/// cannot both seek and write.
inline void CheckSetLength(const Stream& stream, int64_t length) {
  if (length < 0) throw ArgumentOutOfRangeException(kNegativeNumberMessage, "length");
  if (!stream.CanSeek()) throw NotSupportedException("SetLength");
  if (!stream.CanWrite()) throw NotSupportedException(kStreamNotWritableMessage);
}

}  // namespace Corvane::detail
