#include <corvane/buffers/converters/CorvaneConverter.h>

#include <gtest/gtest.h>

using namespace Corvane;

namespace {

struct Point {
  int32_t X = 0;
  int32_t Y = 0;
  static void Describe(TypeBuilder<Point>& type) {
    type.Name("Point").Namespace("Demo");
    type.Field("X", &Point::X);
    type.Field("Y", &Point::Y);
  }
};

struct FirstConverter final : IConverter<std::string> {
  bool TryConvertFrom(const std::string&, const TypeInfo&, Value& target) const override {
    target = Value(int32_t{-1});
    return true;
  }
  bool TryConvertTo(const Value&, std::string&) const override { return false; }
};

}  // namespace

TEST(StringConverter, ConvertsPlainValuesFirstAndThenJson) {
  StringConverter converter;
  EXPECT_EQ(converter.ConvertFrom<int32_t>("123"), 123);
  EXPECT_TRUE(converter.ConvertFrom("", TypeOf<int32_t>()).IsNull());
  EXPECT_EQ(converter.ConvertTo(Value(int32_t{5})), "5");
  EXPECT_EQ(converter.ConvertTo(Value(true)), "True");
  EXPECT_EQ(converter.ConvertTo(Value(std::string("x"))), "x");
  try {
    converter.ConvertFrom("abc", TypeOf<int32_t>());
    FAIL();
  } catch (const CorvaneException& e) {
    EXPECT_STREQ(e.what(), "abc无法转换为System.Int32类型。");
  }
}

TEST(StringConverter, KeepsOneMemberPerTypeInOrder) {
  StringConverter converter;
  converter.Add(std::make_shared<StringToPrimitiveConverter>());
  EXPECT_EQ(converter.Converters().size(), 2u);
  auto first = std::make_shared<FirstConverter>();
  first->SetOrder(-1);
  converter.Add(first);
  EXPECT_EQ(converter.ConvertFrom<int32_t>("123"), -1);
  converter.Remove<FirstConverter>();
  converter.Remove<FirstConverter>();
  EXPECT_EQ(converter.ConvertFrom<int32_t>("123"), 123);
  EXPECT_THROW(converter.Add(nullptr), ArgumentNullException);
}

TEST(StringConverter, ObjectsTravelAsJsonTextAndBytes) {
  StringConverter converter;
  Point point = converter.ConvertFrom<Point>("{\"X\":1,\"Y\":2}");
  EXPECT_EQ(point.Y, 2);
  EXPECT_EQ(converter.ConvertTo(Value(point)), "{\"X\":1,\"Y\":2}");
  BytesConverter bytes;
  std::string text = "{\"X\":3}";
  EXPECT_EQ(bytes.ConvertFrom<Point>(std::vector<uint8_t>(text.begin(), text.end())).X, 3);
  EXPECT_THROW(bytes.ConvertFrom<Point>(std::vector<uint8_t>{'{'}), CorvaneException);
}
