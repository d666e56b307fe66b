#include <corvane/buffers/values/DateTimeFormat.h>
#include <corvane/core/Exceptions.h>

#include <gtest/gtest.h>

using namespace Corvane;

namespace {

// 2024-03-05 17:08:09.0123400, a Tuesday.
constexpr int64_t kTicks = DateTime::kUnixEpochTicks + 1709658489LL * 10'000'000 + 123400;

}  // namespace

TEST(DateTimeFormat, PatternsWriteAndReadBackTheSameInstant) {
  struct Case {
    const char* pattern;
    const char* text;
    int64_t parsedTicks;  // what the text reads back as; the pattern may drop parts
  };
  constexpr int64_t kSeconds = kTicks - 123400;
  const Case cases[] = {
      {"yyyy-MM-dd HH:mm:ss", "2024-03-05 17:08:09", kSeconds},
      {"yyyy-MM-ddTHH:mm:ss.fffffff", "2024-03-05T17:08:09.0123400", kTicks},
      {"yyyy/M/d h:m:s tt", "2024/3/5 5:8:9 PM", kSeconds},
      {"ddd, dd MMM yyyy HH:mm:ss.FFF", "Tue, 05 Mar 2024 17:08:09.012", kSeconds + 120000},
      {"dddd d MMMM yy 'at' H\\h", "Tuesday 5 March 24 at 17h",
       kSeconds - 8 * 60 * 10'000'000LL - 9 * 10'000'000LL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateTimeFormat::Format(DateTime{kTicks}, c.pattern), c.text) << c.pattern;
    auto parsed = DateTimeFormat::TryParseExact(c.text, c.pattern);
    ASSERT_TRUE(parsed.has_value()) << c.pattern;
    EXPECT_EQ(parsed->Ticks, c.parsedTicks) << c.pattern;
  }
  EXPECT_FALSE(DateTimeFormat::TryParseExact("2024-02-30 00:00:00", "yyyy-MM-dd HH:mm:ss"));
  EXPECT_FALSE(DateTimeFormat::TryParseExact("2024-03-05 17:08", "yyyy-MM-dd HH:mm:ss"));
  EXPECT_FALSE(DateTimeFormat::TryParseExact("Mon 5 March 24", "ddd d MMMM yy"));
}

TEST(DateTimeFormat, ParseTakesTheCommonForms) {
  constexpr int64_t kSeconds = kTicks - 123400;
  EXPECT_EQ(DateTimeFormat::Parse(" 2024-03-05 17:08:09 ").Ticks, kSeconds);
  EXPECT_EQ(DateTimeFormat::Parse("2024/3/5 17:08:09").Ticks, kSeconds);
  EXPECT_EQ(DateTimeFormat::Parse("2024-03-05T17:08:09.01234Z").Kind, DateTimeKind::Utc);
  EXPECT_THROW(DateTimeFormat::Parse("05.03.2024"), FormatException);
}
