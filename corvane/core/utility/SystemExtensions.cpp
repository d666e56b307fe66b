#include <corvane/core/utility/SystemExtensions.h>

#include <array>

#include <fmt/format.h>

namespace Corvane {

namespace {

constexpr int16_t kBitsPerByte = 8;

bool IsBitIndex(int16_t index) {
  return index >= 0 && index < kBitsPerByte;
}

}  // namespace

const EnumMember* FindEnumMember(const TypeInfo& type, int64_t value) {
  for (const EnumMember& member : type.EnumMembers()) {
    if (member.Value == value) return &member;
  }
  return nullptr;
}

std::string ToGMTString(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  static constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto day = floor<days>(time);
  const year_month_day date(day);
  const hh_mm_ss clock(floor<seconds>(time - day));
  return fmt::format("{}, {:02} {} {:04} {:02}:{:02}:{:02} GMT", kDays[weekday(day).c_encoding()],
                     static_cast<unsigned>(date.day()), kMonths[static_cast<unsigned>(date.month()) - 1],
                     static_cast<int>(date.year()), clock.hours().count(), clock.minutes().count(),
                     clock.seconds().count());
}

int GetBit(uint8_t value, int16_t index) {
  return IsBitIndex(index) ? (value >> index) & 1 : 0;
}

uint8_t SetBit(uint8_t value, int16_t index, int bitValue) {
  if (!IsBitIndex(index)) return value;
  const auto mask = static_cast<uint8_t>(1u << index);
  return bitValue == 1 ? static_cast<uint8_t>(value | mask) : static_cast<uint8_t>(value & ~mask);
}

}  // namespace Corvane
