#include <gtest/gtest.h>

#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/invoke/CorvaneRpcPackage.h>
#include <corvane/rpc/invoke/DefaultSerializationSelector.h>
#include <corvane/rpc/messages/PayloadReader.h>

#include "WireBytes.h"

namespace Corvane {
namespace {

using namespace Wire;

constexpr auto kUnknown = static_cast<SerializationType>(7);

struct Point {
  int32_t X = 0;
  std::optional<std::string> Label;
  static void Describe(TypeBuilder<Point>& type) {
    type.Name("Point");
    type.Field("X", &Point::X);
    type.Field("Label", &Point::Label);
  }
};

const DefaultSerializationSelector kSelector;

TEST(SerializationSelector, NullsAreSettledBeforeTheSerializationType) {
  for (auto type : {SerializationType::FastBinary, SerializationType::Json, SerializationType::Xml,
                    SerializationType::SystemBinary, kUnknown}) {
    SCOPED_TRACE(static_cast<int>(type));
    EXPECT_EQ(kSelector.SerializeParameter(type, Value()), std::nullopt);
    EXPECT_EQ(kSelector.SerializeParameter(type, Value(std::optional<int32_t>())), std::nullopt);
    EXPECT_EQ(kSelector.SerializeParameter(type, Value(std::shared_ptr<Point>())), std::nullopt);

    EXPECT_EQ(kSelector.DeserializeParameter(type, std::nullopt, TypeOf<int32_t>()).As<int32_t>(), 0);
    EXPECT_TRUE(kSelector.DeserializeParameter(type, std::nullopt, TypeOf<std::string>()).IsNull());
    EXPECT_EQ(kSelector.DeserializeParameter(type, std::nullopt, TypeOf<std::optional<std::string>>())
                  .As<std::optional<std::string>>(),
              std::nullopt);
    EXPECT_EQ(kSelector.DeserializeAs<std::string>(type, std::nullopt), "");
  }
}

TEST(SerializationSelector, AnUnknownTypeFailsOnceAValueIsConverted) {
  try {
    kSelector.SerializeParameter(kUnknown, Value(int32_t{1}));
    ADD_FAILURE() << "serialized with type 7";
  } catch (const RpcException& failure) {
    EXPECT_STREQ(failure.what(), "未指定的序列化方式");
  }
  try {
    kSelector.DeserializeParameter(kUnknown, Bytes{1}, TypeOf<int32_t>());
    ADD_FAILURE() << "deserialized with type 7";
  } catch (const RpcException& failure) {
    EXPECT_STREQ(failure.what(), "未指定的反序列化方式");
  }
}

TEST(SerializationSelector, ValuesGoThroughFastBinaryAndJson) {
  EXPECT_EQ(kSelector.SerializeParameter(SerializationType::FastBinary, Value(int32_t{5})),
            Join({Bytes{1}, FastValue(I32(5))}));
  EXPECT_EQ(kSelector.SerializeParameter(SerializationType::Json, Value(int32_t{42})), Raw("42"));
  EXPECT_EQ(kSelector.SerializeParameter(SerializationType::Json, Value("hi")), Raw("\"hi\""));

  for (auto type : {SerializationType::FastBinary, SerializationType::Json}) {
    SCOPED_TRACE(static_cast<int>(type));
    Point point{7, "seven"};
    ParameterBytes bytes = kSelector.SerializeParameter(type, Value(point));
    Point back = kSelector.DeserializeAs<Point>(type, bytes);
    EXPECT_EQ(back.X, 7);
    EXPECT_EQ(back.Label, "seven");
    EXPECT_EQ(kSelector.DeserializeAs<std::string>(type, kSelector.SerializeParameter(type, Value("文字"))),
              "文字");
  }
  EXPECT_ANY_THROW(kSelector.DeserializeParameter(SerializationType::Json, Raw("{"), TypeOf<Point>()));
}

TEST(SerializationSelector, ANullArgumentBetweenOthersIsOneZeroByteAndReadsAsTheDefault) {
  const Value arguments[] = {Value(int32_t{1}), Value(), Value(int32_t{3})};
  CorvaneRpcPackage request;
  request.SetParametersBytes(kSelector.SerializeParameters(SerializationType::FastBinary, arguments));
  ByteBlock block(256);
  request.Package(block);
  const Bytes wire = block.ToArray();
  const Bytes one = Join({Bytes{1}, FastValue(I32(1))});
  const Bytes three = Join({Bytes{1}, FastValue(I32(3))});
  const Bytes tail = Join({Bytes{3}, Bytes{1}, I32(static_cast<int32_t>(one.size())), one, Bytes{0}, Bytes{1},
                           I32(static_cast<int32_t>(three.size())), three});
  ASSERT_GE(wire.size(), tail.size());
  EXPECT_EQ(Bytes(wire.end() - static_cast<std::ptrdiff_t>(tail.size()), wire.end()), tail);

  auto read = ReadRecord<CorvaneRpcPackage>(wire);
  const TypeInfo* types[] = {&TypeOf<int32_t>(), &TypeOf<int32_t>(), &TypeOf<int32_t>()};
  std::vector<Value> values =
      kSelector.DeserializeParameters(SerializationType::FastBinary, read.ParametersBytes(), types);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].As<int32_t>(), 1);
  EXPECT_EQ(values[1].As<int32_t>(), 0);
  EXPECT_EQ(values[2].As<int32_t>(), 3);

  // Surplus values are ignored; missing ones fail.
  EXPECT_EQ(kSelector
                .DeserializeParameters(SerializationType::FastBinary, read.ParametersBytes(),
                                       std::span(types).first(2))
                .size(),
            2u);
  ParameterBytesList two(read.ParametersBytes().begin(), read.ParametersBytes().begin() + 2);
  EXPECT_THROW(kSelector.DeserializeParameters(SerializationType::FastBinary, two, types), RpcException);
}

TEST(SerializationSelector, MoreThan255ArgumentsAreRefusedBeforeAnyIsSerialized) {
  struct Recording final : DefaultSerializationSelector {
    mutable int calls = 0;
    ParameterBytes SerializeParameter(SerializationType type, const Value& parameter) const override {
      ++calls;
      return DefaultSerializationSelector::SerializeParameter(type, parameter);
    }
  } selector;
  std::vector<Value> arguments(256, Value(int32_t{1}));
  EXPECT_THROW(selector.SerializeParameters(SerializationType::FastBinary, arguments),
               ArgumentOutOfRangeException);
  EXPECT_EQ(selector.calls, 0);
  arguments.pop_back();
  EXPECT_EQ(selector.SerializeParameters(SerializationType::FastBinary, arguments).size(), 255u);
}

}  // namespace
}  // namespace Corvane
