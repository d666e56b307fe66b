#include <corvane/buffers/ByteCodec.h>

#include <algorithm>
#include <ctime>

namespace Corvane {

namespace {

constexpr uint64_t kTicksMask = (1ULL << 62) - 1;
constexpr uint64_t kUtcFlag = 1ULL << 62;
constexpr uint64_t kLocalFlag = 1ULL << 63;
// What the writer adds to a local time whose UTC ticks fall before the start of the range.
constexpr int64_t kLocalWrap = int64_t{1} << 62;
constexpr int64_t kTicksPerSecond = 10'000'000;

// The local offset from UTC, in ticks, at the instant given in UTC ticks.
int64_t LocalOffsetAt(int64_t utcTicks) {
  auto seconds = static_cast<std::time_t>((utcTicks - DateTime::kUnixEpochTicks) / kTicksPerSecond);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return 0;
  return static_cast<int64_t>(local.tm_gmtoff) * kTicksPerSecond;
}

}  // namespace

int64_t DateTimeToBinary(const DateTime& value) {
  switch (value.Kind) {
    case DateTimeKind::Utc:
      return static_cast<int64_t>((static_cast<uint64_t>(value.Ticks) & kTicksMask) | kUtcFlag);
    case DateTimeKind::Local: {
      // The offset is the one in force at that local time, found from a first guess in UTC.
      int64_t utc = value.Ticks - LocalOffsetAt(value.Ticks - LocalOffsetAt(value.Ticks));
      if (utc < 0) utc += kLocalWrap;
      return static_cast<int64_t>((static_cast<uint64_t>(utc) & kTicksMask) | kLocalFlag);
    }
    default:
      return static_cast<int64_t>(static_cast<uint64_t>(value.Ticks) & kTicksMask);
  }
}

DateTime DateTimeFromBinary(int64_t binary) {
  auto bits = static_cast<uint64_t>(binary);
  auto ticks = static_cast<int64_t>(bits & kTicksMask);
  if ((bits & kLocalFlag) != 0) {
    // Wrapped ticks lie far above the range, since the UTC time was at most a day before it.
    if (ticks > DateTime::kMaxTicks) ticks -= kLocalWrap;
    // A peer may send any bits; the date handed out stays inside the range.
    int64_t local = std::clamp<int64_t>(ticks + LocalOffsetAt(ticks), 0, DateTime::kMaxTicks);
    return DateTime{local, DateTimeKind::Local};
  }
  if ((bits & kUtcFlag) != 0) return DateTime{ticks, DateTimeKind::Utc};
  return DateTime{ticks, DateTimeKind::Unspecified};
}

}  // namespace Corvane
