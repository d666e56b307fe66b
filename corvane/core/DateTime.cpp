/*
 * Converts between the system clock and ticks counted from year 1 by shifting with the epoch
 * constant and, for Local values, with the offset of the local time zone.
 */
#include <corvane/core/DateTime.h>

#include <ctime>

namespace Corvane {

namespace {

int64_t LocalOffsetTicks(std::time_t at) {
  std::tm local{};
  localtime_r(&at, &local);
  // tm_gmtoff holds the seconds east of UTC at that instant, daylight saving included; UTC+8 gives
  // 288'000'000'000 ticks.
  return static_cast<int64_t>(local.tm_gmtoff) * 10'000'000;
}

}  // namespace

DateTime DateTime::FromSystemClock(std::chrono::system_clock::time_point time, DateTimeKind kind) {
  auto sinceEpoch = std::chrono::duration_cast<TimeSpan>(time.time_since_epoch()).count();
  int64_t ticks = kUnixEpochTicks + sinceEpoch;
  if (kind == DateTimeKind::Local) ticks += LocalOffsetTicks(std::chrono::system_clock::to_time_t(time));
  return DateTime{ticks, kind};
}

DateTime DateTime::UtcNow() {
  return FromSystemClock(std::chrono::system_clock::now(), DateTimeKind::Utc);
}

DateTime DateTime::Now() {
  return FromSystemClock(std::chrono::system_clock::now(), DateTimeKind::Local);
}

std::chrono::system_clock::time_point DateTime::ToSystemClock() const {
  int64_t ticks = Ticks - kUnixEpochTicks;
  if (Kind == DateTimeKind::Local) {
    // The offset depends on the UTC instant, which is not known yet. Local seconds are first read
    // as if UTC to get a rough offset, then the offset is looked up again at the corrected
    // instant. At UTC+8, 28800 local seconds are corrected to 0, and the offset found there is
    // subtracted.
    auto guess = static_cast<std::time_t>(ticks / 10'000'000);
    ticks -= LocalOffsetTicks(guess - LocalOffsetTicks(guess) / 10'000'000);
  }
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(TimeSpan(ticks)));
}

}  // namespace Corvane
