#include <corvane/buffers/serialization/SerializeConvert.h>
#include <corvane/buffers/serialization/fastjson/JsonFastConverter.h>
#include <corvane/buffers/serialization/fastjson/JsonFastIgnore.h>
#include <corvane/buffers/values/Color.h>
#include <corvane/buffers/values/DataSet.h>
#include <corvane/buffers/values/Guid.h>
#include <corvane/buffers/values/Point.h>

#include <gtest/gtest.h>

#include "core/ExceptionSupport.h"

#include <cmath>
#include <map>

using namespace Corvane;

namespace {

enum class Level : int32_t { Low = 1, High = 2 };
void Describe(TypeBuilder<Level>& type) {
  type.Name("Level").Enumerator("Low", Level::Low).Enumerator("High", Level::High);
}
enum class Far : int64_t { Away = 1LL << 40 };
enum class Top : uint64_t { Max = UINT64_MAX };

// Properties by accessor; the codec writes and reads properties only.
template <class T, class M>
auto Accessors(M T::*member) {
  return std::make_pair([member](const T& t) { return t.*member; },
                        [member](T& t, M value) { t.*member = std::move(value); });
}

template <class T, class M>
void ReadWrite(TypeBuilder<T>& type, std::string name, M T::*member) {
  auto [get, set] = Accessors(member);
  type.Property(std::move(name), get, set);
}

struct Sample {
  int32_t A = 1;
  std::optional<std::string> B;
  std::string Hidden = "h";
  int32_t Field = 5;
  int32_t ReadOnly = 7;
  static void Describe(TypeBuilder<Sample>& type) {
    type.Name("Sample");
    type.Field("Field", &Sample::Field);
    ReadWrite(type, "A", &Sample::A);
    ReadWrite(type, "B", &Sample::B);
    auto [get, set] = Accessors(&Sample::Hidden);
    type.Property("Hidden", get, set).With(JsonFastIgnore{});
    type.Property("ReadOnly", [](const Sample& s) { return s.ReadOnly; });
  }
};

struct Wide {
  Far Distance = Far::Away;
  Top Peak = Top::Max;
  uint64_t Big = 0;
  Level Grade = Level::Low;
  DateTime When;
  TimeSpan Span{};
  Guid Id;
  Color Paint;
  Point Spot;
  std::vector<uint8_t> Blob;
  std::vector<std::string> Names;
  std::map<Level, int32_t> ByLevel;
  std::optional<double> Ratio;
  char16_t Letter = u'x';
  static void Describe(TypeBuilder<Wide>& type) {
    type.Name("Wide");
    ReadWrite(type, "Distance", &Wide::Distance);
    ReadWrite(type, "Peak", &Wide::Peak);
    ReadWrite(type, "Big", &Wide::Big);
    ReadWrite(type, "Grade", &Wide::Grade);
    ReadWrite(type, "When", &Wide::When);
    ReadWrite(type, "Span", &Wide::Span);
    ReadWrite(type, "Id", &Wide::Id);
    ReadWrite(type, "Paint", &Wide::Paint);
    ReadWrite(type, "Spot", &Wide::Spot);
    ReadWrite(type, "Blob", &Wide::Blob);
    ReadWrite(type, "Names", &Wide::Names);
    ReadWrite(type, "ByLevel", &Wide::ByLevel);
    ReadWrite(type, "Ratio", &Wide::Ratio);
    ReadWrite(type, "Letter", &Wide::Letter);
  }
};

struct Chain {
  std::string Name;
  std::shared_ptr<Chain> Next;
  static void Describe(TypeBuilder<Chain>& type) {
    type.Name("Chain");
    ReadWrite(type, "Name", &Chain::Name);
    ReadWrite(type, "Next", &Chain::Next);
  }
};

// 2024-03-05 07:08:09.
constexpr int64_t kSampleTicks = DateTime::kUnixEpochTicks + 1709622489LL * 10'000'000;

}  // namespace

TEST(JsonFast, WritesEachKindByItsRule) {
  EXPECT_EQ(JsonFastConverter::JsonTo(std::shared_ptr<Sample>()), "null");
  EXPECT_EQ(JsonFastConverter::JsonTo(Level::High), "2");
  EXPECT_EQ(JsonFastConverter::JsonTo(std::vector<uint8_t>{1, 2, 3}), "\"AQID\"");
  EXPECT_EQ(JsonFastConverter::JsonTo(true), "true");
  EXPECT_EQ(JsonFastConverter::JsonTo(std::string("a\"b\\c\n\x01")), R"("a\"b\\c\n\u0001")");
  // Only properties are written, in order; the ignored one and the field are not.
  EXPECT_EQ(JsonFastConverter::JsonTo(Sample{}), R"({"A":1,"B":null,"ReadOnly":7})");
  EXPECT_EQ(JsonFastConverter::JsonTo(DateTime{kSampleTicks}), "\"2024-03-05 07:08:09\"");
  EXPECT_EQ(JsonFastConverter::JsonTo(DateTime{kSampleTicks}, "dd/MM/yy HH'h'mm"), "\"05/03/24 07h08\"");
  EXPECT_EQ(JsonFastConverter::JsonTo(Color::FromArgb(255, 1, 2, 3)), "\"1,2,3\"");
  EXPECT_EQ(JsonFastConverter::JsonTo(Color::FromArgb(128, 1, 2, 3)), "\"128,1,2,3\"");
  EXPECT_EQ(JsonFastConverter::JsonTo(Point{4, 5}), "\"4,5\"");
  EXPECT_EQ(JsonFastConverter::JsonTo(Guid::Parse("{00112233-4455-6677-8899-AABBCCDDEEFF}")),
            "\"00112233-4455-6677-8899-aabbccddeeff\"");
  EXPECT_EQ(JsonFastConverter::JsonTo(std::vector<double>{1.5, NAN}), "[1.5,null]");
  EXPECT_EQ(JsonFastConverter::JsonTo(std::map<Level, bool>{{Level::High, true}}), R"({"High":true})");
  // 64-bit enumerations keep their whole value.
  EXPECT_EQ(JsonFastConverter::JsonTo(Far::Away), "1099511627776");
  EXPECT_EQ(JsonFastConverter::JsonTo(Top::Max), "18446744073709551615");

  DataTable table;
  table.TableName = "t";
  table.Columns = {{"n", &TypeOf<int64_t>()}, {"s", &TypeOf<std::string>()}};
  table.Rows = {{Value(int64_t{1}), Value("x")}, {Value(int64_t{2}), Value()}};
  EXPECT_EQ(JsonFastConverter::JsonTo(table), R"([{"n":1,"s":"x"},{"n":2,"s":null}])");
  DataSet set{{table}};
  EXPECT_EQ(JsonFastConverter::JsonTo(set), R"({"t":[{"n":1,"s":"x"},{"n":2,"s":null}]})");
}

TEST(JsonFast, EveryKindReadsBackAsWritten) {
  Wide wide;
  wide.Big = UINT64_MAX;
  wide.Grade = Level::High;
  wide.When = DateTime{kSampleTicks};
  wide.Span = TimeSpan(-123456789);
  wide.Id = Guid::NewGuid();
  wide.Paint = Color::FromArgb(9, 8, 7, 6);
  wide.Spot = Point{-4, 5};
  wide.Blob = {0, 255};
  wide.Names = {"a", "", "é\"\\/\t"};
  wide.ByLevel = {{Level::Low, 3}};
  wide.Ratio = 0.25;
  wide.Letter = u'中';
  Wide back = JsonFastConverter::JsonFrom<Wide>(JsonFastConverter::JsonTo(wide));
  EXPECT_EQ(back.Distance, Far::Away);
  EXPECT_EQ(back.Peak, Top::Max);
  EXPECT_EQ(back.Big, UINT64_MAX);
  EXPECT_EQ(back.Grade, Level::High);
  EXPECT_EQ(back.When.Ticks, kSampleTicks);
  EXPECT_EQ(back.Span, wide.Span);
  EXPECT_EQ(back.Id, wide.Id);
  EXPECT_EQ(back.Paint, wide.Paint);
  EXPECT_EQ(back.Spot, wide.Spot);
  EXPECT_EQ(back.Blob, wide.Blob);
  EXPECT_EQ(back.Names, wide.Names);
  EXPECT_EQ(back.ByLevel, wide.ByLevel);
  EXPECT_EQ(back.Ratio, 0.25);
  EXPECT_EQ(back.Letter, u'中');
}

TEST(JsonFast, ReadsLaxlyIntoPropertiesByNameInAnyCase) {
  Sample sample = JsonFastConverter::JsonFrom<Sample>(
      R"({"a" 9,"b":"x","unknown":[1,{"z":null}],"readonly":1,"hidden":"no","field":3} trailing)");
  EXPECT_EQ(sample.A, 9);
  EXPECT_EQ(sample.B, "x");
  EXPECT_EQ(sample.ReadOnly, 7);
  EXPECT_EQ(sample.Hidden, "h");
  EXPECT_EQ(sample.Field, 5);
  // Text converts to numbers, numbers to text, and a character from one-character text.
  Sample converted = JsonFastConverter::JsonFrom<Sample>(R"({"A":"12","B":12})");
  EXPECT_EQ(converted.A, 12);
  EXPECT_EQ(converted.B, "12");
  Wide wide = JsonFastConverter::JsonFrom<Wide>(R"({"Paint":"#80010203","Grade":"high","Letter":"y"})");
  EXPECT_EQ(wide.Paint, Color::FromArgb(0x80, 1, 2, 3));
  EXPECT_EQ(wide.Grade, Level::High);
  EXPECT_EQ(wide.Letter, u'y');
  EXPECT_EQ(JsonFastConverter::JsonFrom<Wide>(R"({"Paint":"Red"})").Paint, Color::FromRgb(255, 0, 0));
}

TEST(JsonFast, ParseTreeHoldsNumbersBoolsTextAndNestedObjects) {
  DynamicObject tree = JsonFastConverter::JsonFrom(
      R"({"i":12,"d":1.5,"u":18446744073709551615,"n":-9223372036854775809,"t":true,"s":"\u4e2d\ud83d\ude00","z":null,"l":[1,"a"],"o":{"b":1}})");
  EXPECT_EQ(tree.Find("i")->As<int64_t>(), 12);
  EXPECT_EQ(tree.Find("d")->As<double>(), 1.5);
  EXPECT_EQ(tree.Find("u")->As<uint64_t>(), UINT64_MAX);
  EXPECT_TRUE(tree.Find("n")->Is<double>());
  EXPECT_TRUE(tree.Find("t")->As<bool>());
  EXPECT_EQ(tree.Find("s")->As<std::string>(), "中😀");
  EXPECT_TRUE(tree.Find("z")->IsNull());
  EXPECT_EQ(tree.Find("l")->As<std::vector<Value>>().size(), 2u);
  EXPECT_EQ(tree.Find("o")->As<DynamicObject>().Find("b")->As<int64_t>(), 1);

  // The general object type gives a dynamic object; a list read so keeps all its elements.
  Value dynamic = JsonFastConverter::JsonFrom(R"({"a":{"b":1}})", TypeOf<Value>());
  EXPECT_EQ(dynamic.As<DynamicObject>().Find("a")->As<DynamicObject>().Find("b")->As<int64_t>(), 1);
  Value list = JsonFastConverter::JsonFrom("[1,2,{\"c\":3}]", TypeOf<Value>());
  ASSERT_EQ(list.As<std::vector<Value>>().size(), 3u);
  EXPECT_EQ(list.As<std::vector<Value>>()[1].As<int64_t>(), 2);
  // A dictionary is filled from every member, whatever the names.
  auto counts = JsonFastConverter::JsonFrom<std::map<std::string, int32_t>>(R"({"Count":1,"Keys":2})");
  EXPECT_EQ(counts, (std::map<std::string, int32_t>{{"Count", 1}, {"Keys", 2}}));
}

TEST(JsonFast, TablesMatchRowMembersToColumnsByName) {
  DataTable table = JsonFastConverter::JsonFrom<DataTable>(
      R"([{"id":1,"name":"a","ok":true},{"name":"b","id":2},{"ok":false,"id":3.0}])");
  ASSERT_EQ(table.Columns.size(), 3u);
  EXPECT_EQ(table.Columns[1].ColumnName, "name");
  EXPECT_EQ(table.Columns[0].DataType, &TypeOf<int64_t>());
  ASSERT_EQ(table.Rows.size(), 3u);
  EXPECT_EQ(table.Rows[1][0].As<int64_t>(), 2);
  EXPECT_EQ(table.Rows[1][1].As<std::string>(), "b");
  EXPECT_TRUE(table.Rows[1][2].IsNull());
  EXPECT_EQ(table.Rows[2][0].As<int64_t>(), 3);

  DataSet set = JsonFastConverter::JsonFrom<DataSet>(R"({"first":[{"x":1}],"skipped":2,"second":[]})");
  ASSERT_EQ(set.Tables.size(), 2u);
  EXPECT_EQ(set.Tables[0].TableName, "first");
  EXPECT_EQ(set.Tables[1].TableName, "second");
}

TEST(JsonFast, MalformedTextFailsWithItsMessage) {
  struct Case {
    std::string_view json;
    std::string message;
  };
  const Case cases[] = {
      {std::string_view(), "不能为null"},
      {" {}", "第一个字符缺失{或["},
      {"", "第一个字符缺失{或["},
      {R"({"a":1)", "解析错误，不完整的Json"},
      {"[1,2", "解析错误，不完整的Json"},
      {R"({"a":abc})", "\"abc\"处Json格式无法解析"},
      {R"({"a":trux})", "\"trux\"处Json格式无法解析"},
      {R"({"a":nu)", "\"nu\"处Json格式无法解析"},
      {R"({"a":"open)", "\"open\"处Json格式无法解析"},
      {R"({"a":1,"a":2})", "Json中含有重复的键“a”"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Testing::MessageOf<CorvaneException>([&] { JsonFastConverter::JsonFrom<Value>(c.json); }),
              c.message)
        << c.json;
  }
  EXPECT_THROW(JsonFastConverter::JsonFrom<Value>(std::string_view()), NullReferenceException);
  EXPECT_EQ(Testing::MessageOf<CorvaneException>(
                [] { JsonFastConverter::JsonFrom<std::map<std::string, int32_t>>("[1,2]"); }),
            "类型应该为集合或数组或dynamic");
  EXPECT_THROW(JsonFastConverter::JsonFrom<Sample>(R"({"A":3000000000})"), OverflowException);
  EXPECT_THROW(JsonFastConverter::JsonFrom<Sample>(R"({"A":[1]})"), InvalidCastException);
  using Pair = std::array<int32_t, 1>;
  EXPECT_THROW(JsonFastConverter::JsonFrom<Pair>("[1,2]"), FormatException);
}

TEST(JsonFast, NestingPastTheLimitFailsInsteadOfOverflowingTheStack) {
  std::string deep(100000, '[');
  EXPECT_THROW(JsonFastConverter::JsonFrom<Value>(deep), FormatException);
  std::string objects;
  for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
  EXPECT_THROW(JsonFastConverter::JsonFrom<Value>(objects), FormatException);
  std::string fine = std::string(100, '[') + std::string(100, ']');
  EXPECT_NO_THROW(JsonFastConverter::JsonFrom<Value>(fine));

  auto cycle = std::make_shared<Chain>();
  cycle->Next = cycle;
  EXPECT_THROW(JsonFastConverter::JsonTo(*cycle), FormatException);
  cycle->Next.reset();
}

TEST(JsonFast, SerializeConvertUsesTheCodecWhenTheLibraryIsNotFirst) {
  SerializeConvert::SetJsonLibraryFirst(false);
  struct Restore {
    ~Restore() { SerializeConvert::SetJsonLibraryFirst(true); }
  } restore;
  EXPECT_EQ(SerializeConvert::ToJson(DateTime{kSampleTicks}), "\"2024-03-05 07:08:09\"");
  EXPECT_EQ(SerializeConvert::ToJson(Sample{}), R"({"A":1,"B":null,"ReadOnly":7})");
  EXPECT_EQ(SerializeConvert::FromJson<Sample>(R"({"a":4})").A, 4);
  ByteBlock block(64);
  WriteObject(block, std::string("a"), SerializationType::Json);
  EXPECT_EQ(block.ToArray(), (std::vector<uint8_t>{3, 0, 0, 0, '"', 'a', '"'}));
}
