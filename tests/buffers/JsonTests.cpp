#include <corvane/buffers/serialization/JsonFormatter.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>

#include <nlohmann/json.hpp>

using namespace Corvane;
using Json = nlohmann::ordered_json;

namespace {

enum class Shade : int32_t { Red = 1, Green = 2 };
enum class Tiny : uint8_t { A = 1 };
enum class Huge : uint64_t { Top = UINT64_MAX };

constexpr int64_t kTicksPerSecond = 10'000'000;
// 2024-01-02T03:04:05Z.
constexpr int64_t kSampleTicks = DateTime::kUnixEpochTicks + 1704164645 * kTicksPerSecond;

struct Badge {
  std::string Name = "a";
  std::optional<int32_t> Weight;
  Shade Color = Shade::Green;
  std::vector<uint8_t> Seed{1, 2, 3};
  DateTime At{kSampleTicks + kTicksPerSecond / 2, DateTimeKind::Utc};
  static void Describe(TypeBuilder<Badge>& type) {
    type.Name("Badge");
    type.Property("Size", [](const Badge& b) { return static_cast<int32_t>(b.Seed.size()); });
    type.Field("Name", &Badge::Name);
    type.Field("Weight", &Badge::Weight);
    type.Field("Color", &Badge::Color);
    type.Field("Seed", &Badge::Seed);
    type.Field("At", &Badge::At);
  }
};

struct Leaf {
  std::string Label;
  int64_t Count = 0;
  static void Describe(TypeBuilder<Leaf>& type) {
    type.Name("Leaf");
    type.Field("Label", &Leaf::Label);
    type.Field("Count", &Leaf::Count);
  }
};

struct Garden {
  std::string Name;
  std::vector<Leaf> Leaves;
  std::map<std::string, int32_t> Scores;
  std::map<int32_t, std::string> ByNumber;
  std::map<Shade, std::vector<double>> ByShade;
  std::map<DateTime, bool> ByDay;
  std::optional<Leaf> Best;
  std::optional<std::string> Note;
  std::shared_ptr<Garden> Next;
  Shade Color = Shade::Red;
  Huge Big = Huge::Top;
  DateTime Planted;
  DateTime Sown;
  DateTime Watered;
  TimeSpan Age{};
  std::vector<uint8_t> Seed;
  char16_t Mark = u'a';
  float Ratio = 0;
  uint64_t Large = 0;
  int8_t Tilt = 0;
  std::array<int32_t, 3> Corners{};
  Value Anything;
  Json Extra;
  std::string Title;
  Value Tag;
  static void Describe(TypeBuilder<Garden>& type) {
    type.Name("Garden");
    type.Field("Name", &Garden::Name);
    type.Field("Leaves", &Garden::Leaves);
    type.Field("Scores", &Garden::Scores);
    type.Field("ByNumber", &Garden::ByNumber);
    type.Field("ByShade", &Garden::ByShade);
    type.Field("ByDay", &Garden::ByDay);
    type.Field("Best", &Garden::Best);
    type.Field("Note", &Garden::Note);
    type.Field("Next", &Garden::Next);
    type.Field("Color", &Garden::Color);
    type.Field("Big", &Garden::Big);
    type.Field("Planted", &Garden::Planted);
    type.Field("Sown", &Garden::Sown);
    type.Field("Watered", &Garden::Watered);
    type.Field("Age", &Garden::Age);
    type.Field("Seed", &Garden::Seed);
    type.Field("Mark", &Garden::Mark);
    type.Field("Ratio", &Garden::Ratio);
    type.Field("Large", &Garden::Large);
    type.Field("Tilt", &Garden::Tilt);
    type.Field("Corners", &Garden::Corners);
    type.Field("Anything", &Garden::Anything);
    type.Field("Extra", &Garden::Extra);
    type.Property(
        "Title", [](const Garden& g) { return g.Title; }, [](Garden& g, std::string v) { g.Title = v; });
    type.Property(
        "Tag", [](const Garden& g) { return g.Tag; }, [](Garden& g, Value v) { g.Tag = std::move(v); });
  }
};

struct Partial {
  std::string Name = "kept";
  int32_t Extra = 42;
  static void Describe(TypeBuilder<Partial>& type) {
    type.Name("Partial");
    type.Field("Name", &Partial::Name);
    type.Field("Extra", &Partial::Extra);
  }
};

struct Request {
  std::string Id;
  Json Params;
  static void Describe(TypeBuilder<Request>& type) {
    type.Name("Request");
    type.Field("Id", &Request::Id);
    type.Field("Params", &Request::Params);
  }
};

struct Nested {
  std::vector<Nested> Inner;
  static void Describe(TypeBuilder<Nested>& type) {
    type.Name("Nested");
    type.Field("Inner", &Nested::Inner);
  }
};

std::string Repeat(std::string_view piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

std::string NestedArrays(int depth) {
  return Repeat("[", depth) + Repeat("]", depth);
}

DateTime LocalSample() {
  auto utc = std::chrono::system_clock::time_point(std::chrono::seconds(1704164645));
  return DateTime::FromSystemClock(utc, DateTimeKind::Local);
}

}  // namespace

TEST(Json, WritesMembersInOrderWithNullsEnumNumbersAndBase64) {
  EXPECT_EQ(JsonFormatter::Serialize(Badge{}),
            R"({"Name":"a","Weight":null,"Color":2,"Seed":"AQID","At":"2024-01-02T03:04:05.5Z","Size":3})");
  EXPECT_EQ(JsonFormatter::Serialize(Partial{}, JsonLayout::Indented),
            "{\n  \"Name\": \"kept\",\n  \"Extra\": 42\n}");
  auto bytes = JsonFormatter::SerializeToBytes(Partial{});
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), R"({"Name":"kept","Extra":42})");
}

TEST(Json, DescribedTypesRoundTrip) {
  Garden garden;
  garden.Name = "north";
  garden.Leaves = {{"oak", 3}, {"elm", -4}};
  garden.Scores = {{"", 1}, {"b", 2}};
  garden.ByNumber = {{-2, "minus"}, {10, "ten"}};
  garden.ByShade = {{Shade::Green, {0.5, -1e300}}};
  garden.ByDay = {{DateTime{kSampleTicks, DateTimeKind::Utc}, true}};
  garden.Best = Leaf{"best", 9};
  garden.Next = std::make_shared<Garden>();
  garden.Next->Name = "south";
  garden.Color = Shade::Green;
  garden.Planted = DateTime{kSampleTicks + 1234567, DateTimeKind::Utc};
  garden.Sown = DateTime{kSampleTicks, DateTimeKind::Unspecified};
  garden.Watered = LocalSample();
  garden.Age = TimeSpan(-(86400LL * kTicksPerSecond + 5));
  garden.Seed = {0, 255, 7};
  garden.Mark = u'é';
  garden.Ratio = 0.1f;
  garden.Large = UINT64_MAX;
  garden.Tilt = -3;
  garden.Corners = {1, 2, 3};
  garden.Anything = Value(int32_t{7});
  garden.Extra = Json::parse(R"({"x":[1,"two",null]})");
  garden.Title = "kept by its setter";
  garden.Tag = Value(std::string("tag"));

  std::string text = JsonFormatter::Serialize(garden);
  Garden back = JsonFormatter::Deserialize<Garden>(text);
  EXPECT_EQ(back.Name, "north");
  ASSERT_EQ(back.Leaves.size(), 2u);
  EXPECT_EQ(back.Leaves[1].Label, "elm");
  EXPECT_EQ(back.Leaves[1].Count, -4);
  EXPECT_EQ(back.Scores, garden.Scores);
  EXPECT_EQ(back.ByNumber, garden.ByNumber);
  EXPECT_EQ(back.ByShade, garden.ByShade);
  EXPECT_EQ(back.ByDay.begin()->first.Kind, DateTimeKind::Utc);
  EXPECT_EQ(back.ByDay, garden.ByDay);
  EXPECT_EQ(back.Best->Label, "best");
  EXPECT_EQ(back.Note, std::nullopt);
  ASSERT_NE(back.Next, nullptr);
  EXPECT_EQ(back.Next->Name, "south");
  EXPECT_EQ(back.Next->Next, nullptr);
  EXPECT_EQ(back.Color, Shade::Green);
  EXPECT_EQ(back.Big, Huge::Top);
  for (auto [date, expected] : {std::pair{back.Planted, garden.Planted}, std::pair{back.Sown, garden.Sown},
                                std::pair{back.Watered, garden.Watered}}) {
    EXPECT_EQ(date.Ticks, expected.Ticks);
    EXPECT_EQ(date.Kind, expected.Kind);
  }
  EXPECT_EQ(back.Age, garden.Age);
  EXPECT_EQ(back.Seed, garden.Seed);
  EXPECT_EQ(back.Mark, u'é');
  EXPECT_EQ(back.Ratio, 0.1f);
  EXPECT_EQ(back.Large, UINT64_MAX);
  EXPECT_EQ(back.Tilt, -3);
  EXPECT_EQ(back.Corners, garden.Corners);
  EXPECT_EQ(back.Anything.As<Json>(), Json(7));  // an untyped member reads the JSON value itself
  EXPECT_EQ(back.Extra, garden.Extra);
  EXPECT_EQ(back.Title, garden.Title);
  EXPECT_EQ(back.Tag.As<Json>(), Json("tag"));
  EXPECT_EQ(JsonFormatter::Serialize(back), text);
}

TEST(Json, WritesAndReadsDatesAsIso8601) {
  EXPECT_EQ(JsonFormatter::Serialize(DateTime{kSampleTicks}), R"("2024-01-02T03:04:05")");
  EXPECT_EQ(JsonFormatter::Serialize(DateTime{0}), R"("0001-01-01T00:00:00")");
  EXPECT_EQ(JsonFormatter::Serialize(DateTime{DateTime::kMaxTicks, DateTimeKind::Utc}),
            R"("9999-12-31T23:59:59.9999999Z")");
  // A local time carries the offset in force: "2024-01-02T03:04:05+08:00" in Beijing.
  std::string local = JsonFormatter::Serialize(LocalSample());
  int64_t offsetMinutes = (LocalSample().Ticks - kSampleTicks) / (60 * kTicksPerSecond);
  char offset[16];
  std::snprintf(offset, sizeof offset, "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+',
                static_cast<int>(std::abs(offsetMinutes) / 60),
                static_cast<int>(std::abs(offsetMinutes) % 60));
  ASSERT_EQ(local.size(), 27u) << local;
  EXPECT_EQ(local.substr(17, 3), ":05") << local;
  EXPECT_EQ(local.substr(20, 6), offset) << local;

  struct Case {
    const char* text;
    int64_t ticks;
    DateTimeKind kind;
  } cases[] = {
      {"2024-01-02T03:04:05Z", kSampleTicks, DateTimeKind::Utc},
      {"2024-01-02T03:04:05.1234567Z", kSampleTicks + 1234567, DateTimeKind::Utc},
      {"2024-01-02T03:04:05.123456789Z", kSampleTicks + 1234567, DateTimeKind::Utc},
      {"2024-01-02 03:04:05.5", kSampleTicks + kTicksPerSecond / 2, DateTimeKind::Unspecified},
      {"2024-01-02T03:04", kSampleTicks - 5 * kTicksPerSecond, DateTimeKind::Unspecified},
      {"2024-01-02", kSampleTicks - (3 * 3600 + 4 * 60 + 5) * kTicksPerSecond, DateTimeKind::Unspecified},
      {"2024-01-02T11:04:05+08:00", LocalSample().Ticks, DateTimeKind::Local},
      {"2024-01-01T22:04:05-0500", LocalSample().Ticks, DateTimeKind::Local},
  };
  for (const auto& c : cases) {
    auto date = JsonFormatter::Deserialize<DateTime>(std::string("\"") + c.text + "\"");
    EXPECT_EQ(date.Ticks, c.ticks) << c.text;
    EXPECT_EQ(date.Kind, c.kind) << c.text;
  }
  for (const char* bad : {"2024-13-01", "2024-02-30", "0000-01-01", "24-01-02", "2024-01-02T24:00:00",
                          "2024-01-02T03", "2024-01-02T03:04:05+", "2024-01-02T03:04:05Zx", "", "today"}) {
    EXPECT_THROW(JsonFormatter::Deserialize<DateTime>(std::string("\"") + bad + "\""), FormatException)
        << bad;
  }
  EXPECT_THROW(JsonFormatter::Deserialize<DateTime>("0"), FormatException);
}

TEST(Json, WritesTimeSpansCharsAndBytesAsText) {
  struct Case {
    TimeSpan span;
    const char* text;
  } spans[] = {
      {TimeSpan(0), R"("00:00:00")"},
      {TimeSpan((((86400LL + 2 * 3600 + 3 * 60 + 4) * kTicksPerSecond) + 5)), R"("1.02:03:04.0000005")"},
      {TimeSpan(-kTicksPerSecond), R"("-00:00:01")"},
      {TimeSpan(INT64_MIN), R"("-10675199.02:48:05.4775808")"},
  };
  for (const auto& c : spans) {
    EXPECT_EQ(JsonFormatter::Serialize(c.span), c.text);
    EXPECT_EQ(JsonFormatter::Deserialize<TimeSpan>(c.text), c.span) << c.text;
  }
  EXPECT_EQ(JsonFormatter::Deserialize<TimeSpan>(R"("01:30")"), std::chrono::minutes(90));
  for (const char* bad : {R"("24:00:00")", R"("1:2")", R"("123:00")", R"("10675200.00:00:00")", R"("x")"}) {
    EXPECT_THROW(JsonFormatter::Deserialize<TimeSpan>(bad), FormatException) << bad;
  }

  EXPECT_EQ(JsonFormatter::Serialize(u'é'), "\"é\"");
  EXPECT_EQ(JsonFormatter::Serialize(char16_t{0xD800}), "\"\xEF\xBF\xBD\"");
  EXPECT_THROW(JsonFormatter::Deserialize<char16_t>(R"("ab")"), FormatException);
  EXPECT_THROW(JsonFormatter::Deserialize<char16_t>("\"\xF0\x9F\x98\x80\""), FormatException);

  using Bytes = std::vector<uint8_t>;
  for (const auto& [bytes, text] : std::vector<std::pair<Bytes, std::string>>{
           {{}, R"("")"}, {{0}, R"("AA==")"}, {{0, 0}, R"("AAA=")"}, {{0xFB, 0xFF}, R"("+/8=")"}}) {
    EXPECT_EQ(JsonFormatter::Serialize(bytes), text);
    EXPECT_EQ(JsonFormatter::Deserialize<Bytes>(text), bytes) << text;
  }
  for (const char* bad : {R"("A")", R"("AB=C")", R"("====")", R"("AA=A")", R"("A$==")"}) {
    EXPECT_THROW(JsonFormatter::Deserialize<Bytes>(bad), FormatException) << bad;
  }
}

TEST(Json, TopLevelScalarsRoundTrip) {
  EXPECT_EQ(JsonFormatter::Serialize(int32_t{5}), "5");
  EXPECT_EQ(JsonFormatter::Serialize(std::string("a\"")), R"("a\"")");
  EXPECT_EQ(JsonFormatter::Serialize(true), "true");
  EXPECT_EQ(JsonFormatter::Serialize(std::optional<int32_t>()), "null");
  EXPECT_EQ(JsonFormatter::Serialize(Shade::Red), "1");
  EXPECT_EQ(JsonFormatter::Serialize(std::vector<int32_t>{1, 2}), "[1,2]");
  EXPECT_EQ(JsonFormatter::Serialize(Value()), "null");
  EXPECT_EQ(JsonFormatter::Serialize(Value(Json{{"a", 1}})), R"({"a":1})");

  EXPECT_EQ(JsonFormatter::Deserialize<int32_t>(" 5 "), 5);
  EXPECT_EQ(JsonFormatter::Deserialize<std::string>(R"("a\u00e9")"), "aé");
  EXPECT_EQ(JsonFormatter::Deserialize<bool>("true"), true);
  EXPECT_EQ(JsonFormatter::Deserialize<double>("1.5"), 1.5);
  EXPECT_EQ(JsonFormatter::Deserialize<std::optional<int32_t>>("null"), std::nullopt);
  EXPECT_EQ(JsonFormatter::Deserialize<Shade>("2"), Shade::Green);
  EXPECT_EQ(JsonFormatter::Deserialize<std::vector<int32_t>>("[3,4]"), (std::vector<int32_t>{3, 4}));

  EXPECT_EQ(JsonFormatter::Deserialize("5", TypeOf<int32_t>()).As<int32_t>(), 5);
  EXPECT_EQ(JsonFormatter::Deserialize(R"({"Label":"x"})", TypeOf<Leaf>()).As<Leaf>().Label, "x");
  EXPECT_TRUE(JsonFormatter::Deserialize("null", TypeOf<Leaf>()).IsNull());
  EXPECT_EQ(JsonFormatter::Deserialize(R"([1,{"a":null}])", TypeOf<Value>()).As<Json>(),
            Json::parse(R"([1,{"a":null}])"));
  EXPECT_THROW(JsonFormatter::Deserialize<int32_t>("null"), FormatException);
}

TEST(Json, SkipsAByteOrderMark) {
  EXPECT_EQ(JsonFormatter::Deserialize<Leaf>("\xEF\xBB\xBF{\"Label\":\"x\"}").Label, "x");
  std::vector<uint8_t> bytes{0xEF, 0xBB, 0xBF, '7'};
  EXPECT_EQ(JsonFormatter::DeserializeFromBytes<int32_t>(bytes), 7);
  EXPECT_EQ(JsonFormatter::DeserializeFromBytes(bytes, TypeOf<int64_t>()).As<int64_t>(), 7);
}

TEST(Json, RefusesNumbersOutsideTheTargetRange) {
  auto refuses = [](auto target, const char* text) {
    EXPECT_THROW(JsonFormatter::Deserialize<decltype(target)>(text), FormatException) << text;
  };
  refuses(int8_t{}, "128");
  refuses(int8_t{}, "-129");
  refuses(uint8_t{}, "-1");
  refuses(uint8_t{}, "256");
  refuses(int16_t{}, "32768");
  refuses(uint16_t{}, "65536");
  refuses(int32_t{}, "2147483648");
  refuses(int32_t{}, "-2147483649");
  refuses(int32_t{}, "1.5");
  refuses(int32_t{}, "1e10");
  refuses(int32_t{}, R"("5")");
  refuses(uint32_t{}, "4294967296");
  refuses(int64_t{}, "9223372036854775808");
  refuses(int64_t{}, "-1e19");
  refuses(uint64_t{}, "-1");
  refuses(uint64_t{}, "18446744073709551616");
  refuses(float{}, "1e39");
  refuses(Tiny{}, "256");
  refuses(Shade{}, "2147483648");
  refuses(bool{}, "1");

  EXPECT_EQ(JsonFormatter::Deserialize<int8_t>("-128"), -128);
  EXPECT_EQ(JsonFormatter::Deserialize<uint64_t>("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(JsonFormatter::Deserialize<int64_t>("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(JsonFormatter::Deserialize<int32_t>("2.0"), 2);
  EXPECT_EQ(JsonFormatter::Deserialize<Huge>("18446744073709551615"), Huge::Top);
  try {
    JsonFormatter::Deserialize<uint8_t>("300");
    FAIL();
  } catch (const FormatException& e) {
    EXPECT_STREQ(e.what(), "JSON中的数值300超出了类型“System.Byte”的范围。");
  }
}

TEST(Json, RefusesNestingPastTheLimit) {
  EXPECT_NO_THROW(JsonFormatter::Parse(NestedArrays(JsonFormatter::kMaxDepth)));
  for (const std::string& deep :
       {NestedArrays(JsonFormatter::kMaxDepth + 1), Repeat("[", 1'000'000),
        Repeat(R"({"a":)", JsonFormatter::kMaxDepth + 1) + "1" + Repeat("}", JsonFormatter::kMaxDepth + 1)}) {
    try {
      JsonFormatter::Parse(deep);
      FAIL();
    } catch (const FormatException& e) {
      EXPECT_STREQ(e.what(), "JSON数据的嵌套层次过深。");
    }
  }
  // A deep tree built by hand is refused when it is read into a self-containing type.
  Json deep = Json::array();
  for (int i = 0; i < JsonFormatter::kMaxDepth; ++i) deep = Json{{"Inner", Json::array({deep})}};
  EXPECT_THROW(JsonFormatter::FromTree<Nested>(deep), FormatException);

  auto cyclic = std::make_shared<Garden>();
  cyclic->Next = cyclic;
  EXPECT_THROW(JsonFormatter::Serialize(cyclic), FormatException);
  cyclic->Next.reset();
}

TEST(Json, ReplacesInvalidUtf8) {
  std::vector<uint8_t> bytes{'{', '"', 'N', 0xFF, '"', ':', '"', 'a', 0xC3, 'b', '"', '}'};
  EXPECT_EQ(JsonFormatter::Parse(bytes).dump(),
            "{\"N\xEF\xBF\xBD\":\"a\xEF\xBF\xBD"
            "b\"}");
  EXPECT_EQ(JsonFormatter::Serialize(std::string("a\xFF")), "\"a\xEF\xBF\xBD\"");
}

TEST(Json, RefusesMalformedText) {
  for (const char* bad : {"", " ", "{", "[1,]", R"({"a" 1})", "tru", "1 2", R"("\ud800")", "1e999", "[1]x",
                          R"({"a":1,})", R"("abc)", "'a'", "NaN"}) {
    EXPECT_THROW(JsonFormatter::Parse(std::string_view(bad)), FormatException) << bad;
  }
  try {
    JsonFormatter::Parse(std::string_view("[1,]"));
    FAIL();
  } catch (const FormatException& e) {
    EXPECT_EQ(std::string(e.what()), "JSON数据格式错误，位置：第4个字节。");
  }
  EXPECT_THROW(JsonFormatter::Deserialize<Leaf>("[]"), FormatException);
  EXPECT_THROW(JsonFormatter::Deserialize<std::vector<int32_t>>("{}"), FormatException);
  try {
    JsonFormatter::Deserialize<Leaf>(R"({"Count":"3"})");
    FAIL();
  } catch (const FormatException& e) {
    EXPECT_STREQ(e.what(), "无法将JSON的文本转换为类型“System.Int64”。");
  }
  EXPECT_THROW(JsonFormatter::Deserialize<std::string>("true"), FormatException);
}

TEST(Json, MissingMembersKeepTheirValuesAndUnknownOnesAreIgnored) {
  Partial partial = JsonFormatter::Deserialize<Partial>(R"({"Other":[1,{"x":2}],"Name":"n"})");
  EXPECT_EQ(partial.Name, "n");
  EXPECT_EQ(partial.Extra, 42);
  // A property without a setter is written but never read.
  Badge badge = JsonFormatter::Deserialize<Badge>(R"({"Size":9,"Name":"b"})");
  EXPECT_EQ(badge.Name, "b");
  EXPECT_EQ(badge.Seed.size(), 3u);
}

TEST(Json, ReadsNumbersAsTextAndHoldsAnyJsonValue) {
  Request request = JsonFormatter::Deserialize<Request>(R"({"Id":7,"Params":{"a":[1,"x",null]}})");
  EXPECT_EQ(request.Id, "7");
  EXPECT_EQ(request.Params, Json::parse(R"({"a":[1,"x",null]})"));
  EXPECT_EQ(JsonFormatter::Deserialize<Request>(R"({"Id":1.5,"Params":null})").Id, "1.5");
  EXPECT_EQ(JsonFormatter::Serialize(request), R"({"Id":"7","Params":{"a":[1,"x",null]}})");
}

TEST(Json, MapsKeepNonTextKeysAsText) {
  std::map<int32_t, std::string> numbers{{1, "a"}, {-2, "b"}};
  EXPECT_EQ(JsonFormatter::Serialize(numbers), R"({"-2":"b","1":"a"})");
  EXPECT_EQ((JsonFormatter::Deserialize<std::map<int32_t, std::string>>(R"({"-2":"b","1":"a"})")), numbers);
  EXPECT_THROW((JsonFormatter::Deserialize<std::map<int32_t, int32_t>>(R"({"x":1})")), FormatException);
  EXPECT_THROW((JsonFormatter::Deserialize<std::map<int32_t, int32_t>>(R"({"1":1,"1.0":2})")),
               FormatException);
}

TEST(Json, RepeatedNamesKeepTheLastValueInTheFirstPlace) {
  EXPECT_EQ(JsonFormatter::Parse(std::string_view(R"({"a":1,"b":2,"a":3})")).dump(), R"({"a":3,"b":2})");
  constexpr int kMembers = 50'000;
  std::string text = "{";
  for (int i = 0; i < kMembers; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += R"("k20":-1})";
  Json tree = JsonFormatter::Parse(text);
  EXPECT_EQ(tree.size(), static_cast<size_t>(kMembers));
  EXPECT_EQ(tree["k20"], -1);
  EXPECT_EQ(tree.begin().key(), "k0");
}
