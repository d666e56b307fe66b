/*
 * Both overloads reduce their input to a signed tick offset from the epoch, round it and keep 32
 * bits, so results wrap about every 49.7 days.
 */
#include <corvane/core/utility/DateExtensions.h>

namespace Corvane {

namespace {

constexpr int64_t kTicksPerMillisecond = 10'000;

// ticks / kTicksPerMillisecond rounded to the nearest integer, ties to even.
int64_t RoundedMilliseconds(int64_t ticks) {
  int64_t quotient = ticks / kTicksPerMillisecond;
  int64_t remainder = ticks % kTicksPerMillisecond;
  // Division truncates toward zero; this turns it into a floor. For -15,000 ticks, -1 and -5,000
  // become -2 and 5,000, a tie that stays at the even -2.
  if (remainder < 0) {
    quotient -= 1;
    remainder += kTicksPerMillisecond;
  }
  const int64_t twice = remainder * 2;
  if (twice > kTicksPerMillisecond || (twice == kTicksPerMillisecond && quotient % 2 != 0)) ++quotient;
  return quotient;
}

uint32_t LowBits(int64_t milliseconds) {
  return static_cast<uint32_t>(static_cast<uint64_t>(milliseconds));
}

}  // namespace

uint32_t ConvertTime(const DateTime& value) {
  return LowBits(RoundedMilliseconds(value.Ticks - DateTime::kUnixEpochTicks));
}

uint32_t ConvertTime(std::chrono::system_clock::time_point value) {
  return LowBits(RoundedMilliseconds(std::chrono::floor<TimeSpan>(value.time_since_epoch()).count()));
}

}  // namespace Corvane
