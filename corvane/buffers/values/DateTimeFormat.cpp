/*
 * Turns dates into text and text into dates by walking a pattern one element at a time, an element
 * being a quoted or escaped literal or a run of one repeated character. Format splits the ticks
 * into Parts once and appends the text of each element. TryParseExact goes the other way:
 * ReadElement consumes text through a TextReader and collects Parts, and Assemble checks and
 * combines them only after the whole pattern has matched. Parse tries a few slash patterns this
 * way before it falls back to the JSON date reader.
 */
#include <corvane/buffers/values/DateTimeFormat.h>

#include <array>
#include <chrono>
#include <cstdint>

#include <corvane/buffers/serialization/JsonScalars.h>
#include <corvane/buffers/values/AsciiCase.h>
#include <corvane/buffers/values/Ticks.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/utility/StringExtension.h>

namespace Corvane {

namespace {

constexpr const char* kOutOfRange = "日期超出了可表示的范围。";
constexpr const char* kBadDate = "该字符串未被识别为有效的日期时间。";

constexpr int kShortNameRun = 3;
constexpr int kTwoDigitCentury = 2000;
constexpr int kTwoDigitYearMax = 49;  // 00-49 are 20xx, 50-99 are 19xx
constexpr int kNoon = 12;

constexpr std::array<std::string_view, 12> kMonths{"January",   "February", "March",    "April",
                                                   "May",       "June",     "July",     "August",
                                                   "September", "October",  "November", "December"};
constexpr std::array<std::string_view, 7> kDays{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                "Thursday", "Friday", "Saturday"};

// The defaults stand for whatever a pattern leaves out, so text read by "HH:mm" gives that time on
// 0001-01-01.
struct Parts {
  int year = 1;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int64_t fraction = 0;  // ticks within the second
  bool pm = false;
  bool twelveHour = false;
};

Parts Split(const DateTime& value) {
  using namespace std::chrono;
  // Checked before anything is derived, since the month and weekday computed from the ticks later
  // index the name tables.
  if (value.Ticks < 0 || value.Ticks > DateTime::kMaxTicks)
    throw ArgumentOutOfRangeException(kOutOfRange, "value");
  // Ticks count from 0001-01-01 but sys_days from 1970-01-01, hence the shift by the days between
  // them.
  year_month_day date{sys_days{days{value.Ticks / Ticks::kPerDay - Ticks::kDaysToUnixEpoch}}};
  int64_t clock = value.Ticks % Ticks::kPerDay;
  Parts parts;
  parts.year = static_cast<int>(date.year());
  parts.month = static_cast<int>(static_cast<unsigned>(date.month()));
  parts.day = static_cast<int>(static_cast<unsigned>(date.day()));
  parts.hour = static_cast<int>(clock / Ticks::kPerHour);
  parts.minute = static_cast<int>(clock / Ticks::kPerMinute % 60);
  parts.second = static_cast<int>(clock / Ticks::kPerSecond % 60);
  parts.fraction = clock % Ticks::kPerSecond;
  return parts;
}

// 0 is Sunday; 0001-01-01 was a Monday.
int DayOfWeek(const DateTime& value) {
  // Tick 0 gives (0 + 1) % 7 = 1, the position of "Monday" in kDays.
  return static_cast<int>((value.Ticks / Ticks::kPerDay + 1) % 7);
}

// Widens but never cuts: 5 at width 2 gives "05", 2024 at width 2 stays "2024".
std::string Padded(int64_t number, int width) {
  std::string digits = std::to_string(number);
  if (static_cast<int>(digits.size()) < width)
    digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  return digits;
}

// The length of the run of `c` starting at `at`.
int RunLength(std::string_view pattern, size_t at) {
  size_t end = at;
  while (end < pattern.size() && pattern[end] == pattern[at]) ++end;
  return static_cast<int>(end - at);
}

// The literal that a quote or backslash starts at `at`; `at` moves past it.
std::string_view Literal(std::string_view pattern, size_t& at) {
  char open = pattern[at++];
  if (open == '\\') {
    // A backslash that ends the pattern has nothing to escape and stands for itself.
    if (at == pattern.size()) return "\\";
    return pattern.substr(at++, 1);
  }
  size_t close = pattern.find(open, at);
  // An unclosed quote takes the rest of the pattern, and `at` then stays at the end instead of
  // stepping one past it. A backslash between quotes is plain text.
  if (close == std::string_view::npos) close = pattern.size();
  std::string_view text = pattern.substr(at, close - at);
  at = close == pattern.size() ? close : close + 1;
  return text;
}

bool IsLiteralStart(char c) {
  return c == '\'' || c == '"' || c == '\\';
}

std::string FractionText(int64_t fraction, int run, bool trim) {
  // Padding comes first so that leading zeros survive: 50000 ticks become "0050000", and a run of
  // 3 gives "005". Further digits are cut off, not rounded. Trimming may leave nothing, so "s.F"
  // on a whole second still writes the point.
  std::string digits = Padded(fraction, Ticks::kFractionDigits).substr(0, static_cast<size_t>(run));
  if (trim) {
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
  }
  return digits;
}

// A cursor over the text being parsed. The Accept methods and Name move it only on a match,
// whereas Digits keeps what it consumed even when it fails; callers therefore have to give up at
// the first failure, as TryParseExact does.
class TextReader {
 public:
  explicit TextReader(std::string_view text) : m_text(text) {}

  bool AtEnd() const { return m_at == m_text.size(); }
  /// Between `least` and `most` digits.
  std::optional<int64_t> Digits(int least, int most, int* count = nullptr) {
    int64_t value = 0;
    int used = 0;
    while (used < most && m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9') {
      value = value * 10 + (m_text[m_at++] - '0');
      ++used;
    }
    if (count != nullptr) *count = used;
    if (used < least) return std::nullopt;
    return value;
  }
  bool Accept(std::string_view literal) {
    // Near the end substr returns a shorter piece, which then differs from `literal`. An empty
    // literal matches anywhere.
    if (m_text.substr(m_at, literal.size()) != literal) return false;
    m_at += literal.size();
    return true;
  }
  bool AcceptIgnoreCase(std::string_view word) {
    if (!EqualsIgnoreAsciiCase(m_text.substr(m_at, word.size()), word)) return false;
    m_at += word.size();
    return true;
  }
  /// The index of the first of `names` that comes next (by its first `length` letters when
  /// given), or -1.
  int Name(std::span<const std::string_view> names, size_t length) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (AcceptIgnoreCase(length ? names[i].substr(0, length) : names[i])) return static_cast<int>(i);
    }
    return -1;
  }

 private:
  std::string_view m_text;
  size_t m_at = 0;
};

// Reads one pattern element at `at` into `parts`; false when the text does not fit.
bool ReadElement(TextReader& in, std::string_view pattern, size_t& at, Parts& parts, int& weekday) {
  char c = pattern[at];
  if (IsLiteralStart(c)) return in.Accept(Literal(pattern, at));
  int run = RunLength(pattern, at);
  at += static_cast<size_t>(run);
  // A single letter takes a second digit whenever there is one, so "Hm" reads "123" as 12 and 3.
  // Longer runs need exactly `wide` digits.
  auto number = [&](int& target, int wide) {
    auto value = run == 1 ? in.Digits(1, 2) : in.Digits(wide, wide);
    if (!value) return false;
    target = static_cast<int>(*value);
    return true;
  };
  switch (c) {
    case 'y': {
      if (run <= 2) {
        int year = 0;
        if (!number(year, 2)) return false;
        // 24 gives 2024, and 75 gives 2000 + 75 - 100 = 1975.
        parts.year = kTwoDigitCentury + year - (year > kTwoDigitYearMax ? 100 : 0);
        return true;
      }
      auto year = in.Digits(run, run);
      if (!year) return false;
      parts.year = static_cast<int>(*year);
      return true;
    }
    case 'M':
      if (run >= kShortNameRun) {
        // "MMM" takes just "Mar" from "March", leaving "ch" for the next element to match.
        int month = in.Name(kMonths, run == kShortNameRun ? kShortNameRun : 0);
        parts.month = month + 1;
        return month >= 0;
      }
      return number(parts.month, 2);
    case 'd':
      if (run >= kShortNameRun) {
        weekday = in.Name(kDays, run == kShortNameRun ? kShortNameRun : 0);
        return weekday >= 0;
      }
      return number(parts.day, 2);
    case 'H':
      return number(parts.hour, 2);
    case 'h':
      // Only noted here, because the AM or PM marker may come later in the pattern; Assemble
      // converts the hour.
      parts.twelveHour = true;
      return number(parts.hour, 2);
    case 'm':
      return number(parts.minute, 2);
    case 's':
      return number(parts.second, 2);
    case 'f':
    case 'F': {
      if (run > Ticks::kFractionDigits) return false;
      int count = 0;
      auto fraction = c == 'f' ? in.Digits(run, run, &count) : in.Digits(0, run, &count);
      if (!fraction) return false;
      parts.fraction = *fraction;
      // Scales the digits read to ticks: "5" is multiplied by ten six times and gives 5000000.
      // `count` is needed because "5" and "05" have the same value but not the same meaning.
      for (int i = count; i < Ticks::kFractionDigits; ++i) parts.fraction *= 10;
      return true;
    }
    case 't':
      if (in.AcceptIgnoreCase(run == 1 ? "A" : "AM")) return true;
      if (in.AcceptIgnoreCase(run == 1 ? "P" : "PM")) {
        parts.pm = true;
        return true;
      }
      return false;
    default:
      // `at` is already past the run, so step back to compare the run itself.
      return in.Accept(pattern.substr(at - static_cast<size_t>(run), static_cast<size_t>(run)));
  }
}

std::optional<DateTime> Assemble(Parts parts, int weekday) {
  using namespace std::chrono;
  if (parts.twelveHour) {
    if (parts.hour < 1 || parts.hour > kNoon) return std::nullopt;
    // 12 AM becomes 12 % 12 = 0, 12 PM becomes 0 + 12 = 12 and 3 PM becomes 15.
    parts.hour = parts.hour % kNoon + (parts.pm ? kNoon : 0);
  } else if (parts.pm && parts.hour < kNoon) {
    // A 24-hour field with a PM marker is shifted as well: 3 becomes 15, while 15 stays as it is.
    parts.hour += kNoon;
  }
  if (parts.hour > 23 || parts.minute > 59 || parts.second > 59) return std::nullopt;
  year_month_day date{year{parts.year}, month{static_cast<unsigned>(parts.month)},
                      day{static_cast<unsigned>(parts.day)}};
  // The year is also tested as an int, since a chrono year ends at 32767 and a long run of y can
  // read more. ok() rejects dates such as 30 February, and must come before the conversion to
  // sys_days.
  if (parts.year < 1 || parts.year > 9999 || !date.ok()) return std::nullopt;
  int64_t days = sys_days{date}.time_since_epoch().count() + Ticks::kDaysToUnixEpoch;
  DateTime value{days * Ticks::kPerDay + parts.hour * Ticks::kPerHour + parts.minute * Ticks::kPerMinute +
                     parts.second * Ticks::kPerSecond + parts.fraction,
                 DateTimeKind::Unspecified};
  // A weekday in the text has to agree with the date: 2024-03-05 was a Tuesday, so "Mon" beside it
  // fails. -1 means that none was read.
  if (weekday >= 0 && DayOfWeek(value) != weekday) return std::nullopt;
  return value;
}

}  // namespace

std::string DateTimeFormat::Format(const DateTime& value, std::string_view pattern) {
  Parts parts = Split(value);
  std::string text;
  for (size_t at = 0; at < pattern.size();) {
    char c = pattern[at];
    if (IsLiteralStart(c)) {
      text += Literal(pattern, at);
      continue;
    }
    int run = RunLength(pattern, at);
    at += static_cast<size_t>(run);
    // The 12-hour clock has no zero: hours 0 and 12 both show 12, and 13 shows 1.
    int twelve = parts.hour % kNoon == 0 ? kNoon : parts.hour % kNoon;
    switch (c) {
      case 'y':
        // For 2005, "y" gives "5", "yy" gives "05", "yyyy" gives "2005" and "yyyyy" gives "02005".
        text += run == 1 ? std::to_string(parts.year % 100)
                         : Padded(run == 2 ? parts.year % 100 : parts.year, run);
        break;
      case 'M':
        if (run >= kShortNameRun) {
          std::string_view name = kMonths[static_cast<size_t>(parts.month - 1)];
          text += run == kShortNameRun ? name.substr(0, kShortNameRun) : name;
        } else {
          text += Padded(parts.month, run);
        }
        break;
      case 'd':
        if (run >= kShortNameRun) {
          std::string_view name = kDays[static_cast<size_t>(DayOfWeek(value))];
          text += run == kShortNameRun ? name.substr(0, kShortNameRun) : name;
        } else {
          text += Padded(parts.day, run);
        }
        break;
      case 'H':
        // Runs longer than two letters write the same as two.
        text += Padded(parts.hour, std::min(run, 2));
        break;
      case 'h':
        text += Padded(twelve, std::min(run, 2));
        break;
      case 'm':
        text += Padded(parts.minute, std::min(run, 2));
        break;
      case 's':
        text += Padded(parts.second, std::min(run, 2));
        break;
      case 'f':
      case 'F':
        if (run > Ticks::kFractionDigits) throw FormatException("日期格式中的小数秒位数过多。");
        text += FractionText(parts.fraction, run, c == 'F');
        break;
      case 't':
        text += parts.hour < kNoon ? (run == 1 ? "A" : "AM") : (run == 1 ? "P" : "PM");
        break;
      default:
        text.append(static_cast<size_t>(run), c);
        break;
    }
  }
  return text;
}

std::optional<DateTime> DateTimeFormat::TryParseExact(std::string_view text, std::string_view pattern) {
  TextReader in(text);
  Parts parts;
  int weekday = -1;
  for (size_t at = 0; at < pattern.size();) {
    if (!ReadElement(in, pattern, at, parts, weekday)) return std::nullopt;
  }
  // Leftover text is a failure. This lets Parse try "yyyy/M/d" on "2024/3/5 7:08" first: " 7:08"
  // remains, and the next pattern gets its turn.
  if (!in.AtEnd()) return std::nullopt;
  return Assemble(parts, weekday);
}

DateTime DateTimeFormat::Parse(std::string_view text) {
  text = Trim(text);
  for (std::string_view pattern : {"yyyy/M/d", "yyyy/M/d H:m", "yyyy/M/d H:m:s"}) {
    if (auto value = TryParseExact(text, pattern)) return *value;
  }
  try {
    return JsonScalars::ParseDate(text);
  } catch (const FormatException&) {
    // Replaces the JSON reader's message with the one for dates; exceptions of other types pass
    // through.
    throw FormatException(kBadDate);
  }
}

}  // namespace Corvane
