#pragma once

#include <cstdint>

#include <corvane/core/DateTime.h>

namespace Corvane::Ticks {

/// The 100 ns ticks of DateTime and TimeSpan in the larger units, for the text forms of dates.
inline constexpr int64_t kPerSecond = 10'000'000;
inline constexpr int64_t kPerMinute = 60 * kPerSecond;
inline constexpr int64_t kPerHour = 60 * kPerMinute;
inline constexpr int64_t kPerDay = 24 * kPerHour;
/// Days from 0001-01-01 to 1970-01-01.
inline constexpr int64_t kDaysToUnixEpoch = DateTime::kUnixEpochTicks / kPerDay;
/// Decimal digits of a second's fraction that ticks hold.
inline constexpr int kFractionDigits = 7;

}  // namespace Corvane::Ticks
