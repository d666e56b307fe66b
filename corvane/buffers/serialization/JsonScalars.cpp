/*
 * Converts single values between their C++ form and the text that stands for them in JSON: dates,
 * time spans, Base64, characters, quoted strings and enumeration names. Dates and time spans are
 * parsed by a Cursor that moves left to right over the text and throws the message it was built
 * with at the first miss. Both share the clock helpers and count in ticks, seven decimal digits to
 * the second. The functions keep no state between calls, though local dates depend on the time
 * zone of the process.
 */
#include <corvane/buffers/serialization/JsonScalars.h>

#include <corvane/core/utility/StringExtension.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include <corvane/buffers/Utf8.h>
#include <corvane/buffers/values/Ticks.h>
#include <corvane/core/Exceptions.h>

namespace Corvane::JsonScalars {

namespace {

constexpr const char* kBadDate = "JSON中的日期不是有效的ISO 8601文本。";
constexpr const char* kDateOutOfRange = "日期超出了可表示的范围。";
constexpr const char* kBadTimeSpan = "JSON中的时间间隔格式不正确。";
constexpr const char* kBadBase64 = "JSON中的字节数组不是有效的Base64文本。";
constexpr const char* kBadChar = "JSON中的字符必须是只含一个UTF-16字符的文本。";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Eight digits are enough for the longest span, 10675199 days, but also admit 99999999, hence the
// separate limit on days below.
constexpr int kMaxDayDigits = 8;
constexpr int64_t kMaxTimeSpanDays = INT64_MAX / Ticks::kPerDay;

// Reads a fixed text form left to right; any miss fails with `failure`.
class Cursor {
 public:
  Cursor(std::string_view text, const char* failure) : m_text(text), m_failure(failure) {}

  bool AtEnd() const { return m_at == m_text.size(); }
  bool AtDigit() const { return !AtEnd() && m_text[m_at] >= '0' && m_text[m_at] <= '9'; }
  bool Accept(char c) {
    if (AtEnd() || m_text[m_at] != c) return false;
    ++m_at;
    return true;
  }
  void Expect(char c) {
    if (!Accept(c)) Fail();
  }
  void ExpectEnd() const {
    if (!AtEnd()) Fail();
  }
  /// Exactly `count` digits.
  int64_t Digits(int count) {
    int64_t value = 0;
    for (int i = 0; i < count; ++i) value = value * 10 + Digit();
    return value;
  }
  /// One to `most` digits; `count` receives how many.
  int64_t SomeDigits(int most, int& count) {
    // The first digit is required. One digit more than `most` fails at once instead of being left
    // for the caller.
    int64_t value = Digit();
    for (count = 1; AtDigit(); ++count) {
      if (count == most) Fail();
      value = value * 10 + Digit();
    }
    return value;
  }
  /// A decimal fraction of a second as ticks; digits past the seventh are dropped.
  int64_t Fraction() {
    // Both loops together always yield seven digits: "5" becomes 5000000 ticks, and "12345678"
    // becomes 1234567, cut off and not rounded.
    int64_t ticks = 0;
    int used = 0;
    do {
      int64_t digit = Digit();
      if (used < Ticks::kFractionDigits) {
        ticks = ticks * 10 + digit;
        ++used;
      }
    } while (AtDigit());
    for (; used < Ticks::kFractionDigits; ++used) ticks *= 10;
    return ticks;
  }
  [[noreturn]] void Fail() const { throw FormatException(m_failure); }

 private:
  int64_t Digit() {
    if (!AtDigit()) Fail();
    return m_text[m_at++] - '0';
  }

  std::string_view m_text;
  const char* m_failure;
  size_t m_at = 0;
};

// The local offset from UTC, in ticks, at the instant given in UTC ticks.
int64_t LocalOffsetAt(int64_t utcTicks) {
  auto seconds = static_cast<std::time_t>((utcTicks - DateTime::kUnixEpochTicks) / Ticks::kPerSecond);
  std::tm local{};
  // When the system cannot break the time down, the offset counts as zero, so the time is treated
  // as UTC.
  if (localtime_r(&seconds, &local) == nullptr) return 0;
  return static_cast<int64_t>(local.tm_gmtoff) * Ticks::kPerSecond;
}

// The offset in force at a local time, found from a first guess in UTC.
int64_t OffsetOfLocal(int64_t localTicks) {
  // The inner call takes the local time as if it were UTC, and the outer one asks again at the
  // instant this gives. Where clocks go from +1 to +2 at 01:00 UTC, local 01:30 first yields +2,
  // which leads to 23:30 UTC, where the offset is the right +1.
  return LocalOffsetAt(localTicks - LocalOffsetAt(localTicks));
}

bool InRange(int64_t ticks) {
  return ticks >= 0 && ticks <= DateTime::kMaxTicks;
}

// "hh:mm:ss", then the fraction of a second: trimmed of trailing zeros for dates, all seven
// digits for time spans.
std::string FormatClock(int64_t ticksOfDay, bool trimFraction) {
  // Takes the ticks within one day, so callers pass a remainder of kPerDay and the hours stay
  // below 24.
  char text[64];
  int length =
      std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(ticksOfDay / Ticks::kPerHour),
                    static_cast<int>(ticksOfDay / Ticks::kPerMinute % 60),
                    static_cast<int>(ticksOfDay / Ticks::kPerSecond % 60));
  int64_t fraction = ticksOfDay % Ticks::kPerSecond;
  // A zero fraction is left out in both forms. A nonzero one has a digit other than 0, which stops
  // the trimming before the dot: ".5000000" becomes ".5".
  if (fraction != 0) {
    length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), ".%07d",
                            static_cast<int>(fraction));
    while (trimFraction && text[length - 1] == '0') --length;
  }
  return std::string(text, static_cast<size_t>(length));
}

std::string FormatOffset(int64_t offsetTicks) {
  // The sign is taken off first so that hours and minutes are both positive: minus 330 minutes
  // gives "-05:30". Seconds of an offset are dropped.
  int64_t minutes = (offsetTicks < 0 ? -offsetTicks : offsetTicks) / Ticks::kPerMinute;
  char text[32];
  int length = std::snprintf(text, sizeof text, "%c%02d:%02d", offsetTicks < 0 ? '-' : '+',
                             static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
  return std::string(text, static_cast<size_t>(length));
}

int64_t ParseOffset(Cursor& in) {
  bool negative = in.Accept('-');
  if (!negative) in.Expect('+');
  int64_t hours = in.Digits(2);
  int64_t minutes = 0;
  // The minutes may follow with or without a colon or be absent, so "+02:30", "+0230" and "+02"
  // are all accepted.
  if (in.Accept(':') || in.AtDigit()) minutes = in.Digits(2);
  if (hours > 23 || minutes > 59) in.Fail();
  int64_t offset = hours * Ticks::kPerHour + minutes * Ticks::kPerMinute;
  return negative ? -offset : offset;
}

// ":mm[:ss[.fffffff]]" after the hours; the ticks of the whole time of day.
int64_t ClockTicks(Cursor& in, int64_t hours) {
  // The caller has already read the hours, because in a time span the first number may turn out to
  // be days.
  in.Expect(':');
  int64_t minutes = in.Digits(2);
  int64_t seconds = 0;
  int64_t fraction = 0;
  if (in.Accept(':')) {
    seconds = in.Digits(2);
    if (in.Accept('.') || in.Accept(',')) fraction = in.Fraction();
  }
  // A leap second "23:59:60" and the hour 24 are refused. For a time span this means that whole
  // days must stand in the day part.
  if (hours > 23 || minutes > 59 || seconds > 59) in.Fail();
  return hours * Ticks::kPerHour + minutes * Ticks::kPerMinute + seconds * Ticks::kPerSecond + fraction;
}

}  // namespace

std::string FormatDate(const DateTime& value) {
  using namespace std::chrono;
  // The check comes first because the calendar arithmetic and the four-digit year below rely on
  // ticks within the range.
  if (!InRange(value.Ticks)) throw ArgumentOutOfRangeException(kDateOutOfRange, "value");
  // Ticks count from a day that lies kDaysToUnixEpoch before 1970-01-01, while sys_days counts
  // from 1970, hence the shift. ParseDate applies it the other way round.
  year_month_day date{sys_days{days{value.Ticks / Ticks::kPerDay - Ticks::kDaysToUnixEpoch}}};
  char text[32];
  int length = std::snprintf(text, sizeof text, "%04d-%02u-%02uT", static_cast<int>(date.year()),
                             static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  std::string result =
      std::string(text, static_cast<size_t>(length)) + FormatClock(value.Ticks % Ticks::kPerDay, true);
  if (value.Kind == DateTimeKind::Utc) result += 'Z';
  // The stored ticks are local time, so the offset has to be looked up by local time. An
  // unspecified kind gets no suffix.
  if (value.Kind == DateTimeKind::Local) result += FormatOffset(OffsetOfLocal(value.Ticks));
  return result;
}

DateTime ParseDate(std::string_view text) {
  using namespace std::chrono;
  Cursor in(text, kBadDate);
  auto year = static_cast<int>(in.Digits(4));
  in.Expect('-');
  auto month = static_cast<unsigned>(in.Digits(2));
  in.Expect('-');
  auto day = static_cast<unsigned>(in.Digits(2));
  year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
  // ok() refuses days such as February 30. Year 0 needs its own test because chrono accepts it,
  // although it lies before tick 0.
  if (!date.ok() || year == 0) in.Fail();
  int64_t ticks = (sys_days{date}.time_since_epoch().count() + Ticks::kDaysToUnixEpoch) * Ticks::kPerDay;
  // A date alone means midnight of an unspecified kind.
  if (in.AtEnd()) return DateTime{ticks, DateTimeKind::Unspecified};

  if (!in.Accept('T')) in.Expect(' ');
  ticks += ClockTicks(in, in.Digits(2));

  DateTime result{ticks, DateTimeKind::Unspecified};
  if (in.Accept('Z')) {
    result.Kind = DateTimeKind::Utc;
  } else if (!in.AtEnd()) {
    // The written offset is removed to get UTC, then the local offset of this process is added, so
    // the instant is kept but not the offset. "12:00+02:00" is 10:00 UTC and becomes 06:00 where
    // local time is UTC-4.
    int64_t utc = ticks - ParseOffset(in);
    if (!InRange(utc)) in.Fail();
    result = DateTime{utc + LocalOffsetAt(utc), DateTimeKind::Local};
  }
  in.ExpectEnd();
  // Checked again because adding the local offset can push a valid UTC time past either end of the
  // range.
  if (!InRange(result.Ticks)) in.Fail();
  return result;
}

std::string FormatTimeSpan(TimeSpan value) {
  int64_t ticks = value.count();
  // Negating as unsigned also works for INT64_MIN, whose magnitude does not fit in an int64.
  uint64_t magnitude = ticks < 0 ? 0 - static_cast<uint64_t>(ticks) : static_cast<uint64_t>(ticks);
  std::string text = ticks < 0 ? "-" : "";
  uint64_t days = magnitude / Ticks::kPerDay;
  // Zero days are left out: 93784 seconds give "1.02:03:04", and 7384 seconds give "02:03:04".
  if (days != 0) text += std::to_string(days) + ".";
  return text + FormatClock(static_cast<int64_t>(magnitude % Ticks::kPerDay), false);
}

TimeSpan ParseTimeSpan(std::string_view text) {
  Cursor in(text, kBadTimeSpan);
  bool negative = in.Accept('-');
  int digits = 0;
  int64_t first = in.SomeDigits(kMaxDayDigits, digits);
  int64_t days = 0;
  int64_t hours = first;
  // A dot after the first number makes it the days, otherwise it is the hours. Hours may have one
  // or two digits, so "5:00" is accepted and "100:00" fails.
  if (in.Accept('.')) {
    days = first;
    hours = in.Digits(2);
  } else if (digits > 2) {
    in.Fail();
  }
  int64_t clock = ClockTicks(in, hours);
  in.ExpectEnd();
  // This has to come before the multiplication: 99999999 days in ticks would overflow even a
  // uint64.
  if (days > kMaxTimeSpanDays) in.Fail();
  uint64_t magnitude = static_cast<uint64_t>(days) * Ticks::kPerDay + static_cast<uint64_t>(clock);
  // The negative side reaches one tick further, so that the text of INT64_MIN can be read back.
  uint64_t limit = static_cast<uint64_t>(INT64_MAX) + (negative ? 1 : 0);
  if (magnitude > limit) in.Fail();
  return TimeSpan(static_cast<int64_t>(negative ? 0 - magnitude : magnitude));
}

std::vector<uint8_t> FromBase64(std::string_view text) {
  try {
    return ByBase64ToBytes(text);
  } catch (const FormatException&) {
    // The decoder's own message is replaced so that the failure speaks of the JSON value.
    throw FormatException(kBadBase64);
  }
}

void AppendQuoted(std::string_view text, std::string& out) {
  // Declared outside the branch because `text` may point into it until the end of the function.
  std::string decoded;
  if (!Utf8::IsValid(text)) {
    decoded = Utf8::Decode(text);
    text = decoded;
  }
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

std::string FormatChar(char16_t value) {
  // Half of a surrogate pair has no UTF-8 form of its own, so it is written as U+FFFD and cannot
  // be recovered by reading.
  if (value >= 0xD800 && value <= 0xDFFF) return std::string(kReplacement);
  std::string text;
  if (value < 0x80) {
    text += static_cast<char>(value);
  } else if (value < 0x800) {
    // The bits are spread over two bytes here and three below: U+00E9 gives C3 A9, and U+20AC
    // gives E2 82 AC.
    text += static_cast<char>(0xC0 | (value >> 6));
    text += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | (value >> 12));
    text += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (value & 0x3F));
  }
  return text;
}

char16_t ParseChar(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  auto continuation = [&](size_t i) { return (byte(i) & 0xC0) == 0x80; };
  if (text.size() == 1 && byte(0) < 0x80) return byte(0);
  // Lead bytes C0 and C1 are refused because they could only encode values that fit in one byte.
  if (text.size() == 2 && byte(0) >= 0xC2 && byte(0) < 0xE0 && continuation(1)) {
    return static_cast<char16_t>(((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F));
  }
  if (text.size() == 3 && (byte(0) & 0xF0) == 0xE0 && continuation(1) && continuation(2)) {
    auto unit = static_cast<char16_t>(((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F));
    // Refuses three-byte forms of values that need fewer bytes, and surrogates. Empty text,
    // several characters and four-byte characters, which take two UTF-16 units, match none of the
    // branches and throw.
    if (unit >= 0x800 && (unit < 0xD800 || unit > 0xDFFF)) return unit;
  }
  throw FormatException(kBadChar);
}

std::string EnumName(const TypeInfo& type, const void* value) {
  int64_t number = type.ToInt64(value);
  for (const auto& member : type.EnumMembers()) {
    // The first listed member with the number wins when several share it. A number without a
    // member, such as a combination of flags, is written in digits.
    if (member.Value == number) return member.Name;
  }
  // ToInt64 gives the bits as signed, so without the cast the largest UInt64 would print as -1.
  if (type.ElementType()->Kind() == TypeKind::UInt64) return std::to_string(static_cast<uint64_t>(number));
  return std::to_string(number);
}

}  // namespace Corvane::JsonScalars
