#pragma once

#include <chrono>
#include <cstdint>
#include <ratio>

namespace Corvane {

/// A span of time in 100 ns ticks, the unit of every duration on the wire.
using TimeSpan = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

enum class DateTimeKind : uint8_t { Unspecified = 0, Utc = 1, Local = 2 };

/// A calendar instant as 100 ns ticks since 0001-01-01 00:00:00, plus what kind of clock it is on.
/// Holds the whole range 0001-9999, which system_clock nanoseconds cannot.
struct DateTime {
  static constexpr int64_t kUnixEpochTicks = 621355968000000000;
  static constexpr int64_t kMaxTicks = 3155378975999999999;

  int64_t Ticks = 0;
  DateTimeKind Kind = DateTimeKind::Unspecified;

  static DateTime UtcNow();
  static DateTime Now();
  static DateTime FromSystemClock(std::chrono::system_clock::time_point time,
                                  DateTimeKind kind = DateTimeKind::Utc);
  /// The instant on the system clock; ticks of a Local value are converted from local time.
  std::chrono::system_clock::time_point ToSystemClock() const;

  friend bool operator==(const DateTime& a, const DateTime& b) { return a.Ticks == b.Ticks; }
  friend auto operator<=>(const DateTime& a, const DateTime& b) { return a.Ticks <=> b.Ticks; }
};

}  // namespace Corvane
