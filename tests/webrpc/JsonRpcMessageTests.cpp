#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/registry/ServerMethods.h>
#include <corvane/webrpc/jsonrpc/JsonRpcMessages.h>

#include "WebRpcServers.h"

namespace Corvane::Testing {
namespace {

using Json = nlohmann::ordered_json;

std::shared_ptr<MethodInstance> MethodOf(const std::string& name) {
  for (auto& method : GetMethodInstances<Calculator>())
    if (method->Name() == name) return method;
  throw std::logic_error("no method " + name);
}

JsonRpcContext Request(const std::string& text) {
  auto request = JsonRpcCodec::ReadRequest(text);
  if (!request) throw std::logic_error("not a request: " + text);
  return *request;
}

TEST(JsonRpcMessages, RequestsCarryEveryMemberInOrder) {
  std::vector<Value> none;
  EXPECT_EQ(JsonRpcCodec::WriteRequest("calculator.touch", none, std::nullopt),
            R"({"jsonrpc":"2.0","method":"calculator.touch","params":[],"id":null})");
  std::vector<Value> arguments{Value(int32_t{1}), Value(std::string("a\"b")), Value(), Value(Point{3, 4})};
  EXPECT_EQ(JsonRpcCodec::WriteRequest("k", arguments, 7),
            R"({"jsonrpc":"2.0","method":"k","params":[1,"a\"b",null,{"X":3,"Y":4}],"id":"7"})");
}

TEST(JsonRpcMessages, ReadsOnlyObjectsWithATextMethod) {
  for (const char* text : {"", "[]", "5", "\"x\"", "{", R"({"method":5})", "not json"})
    EXPECT_FALSE(JsonRpcCodec::ReadRequest(text)) << text;
  JsonRpcContext request = Request(R"({"jsonrpc":"2.0","method":"m","params":[1],"id":3})");
  EXPECT_EQ(request.Method, "m");
  EXPECT_EQ(*request.Id, Json(3));
  EXPECT_EQ(Request(R"({"params":null})").Method, "");
  EXPECT_FALSE(Request(R"({"method":"m"})").Id);
}

TEST(JsonRpcMessages, RepliesEchoTheIdWithItsType) {
  InvokeResult success;
  success.Status = InvokeStatus::Success;
  success.Result = Value(int32_t{5});
  EXPECT_EQ(*JsonRpcCodec::WriteReply(success, Request(R"({"method":"m","id":7})")),
            R"({"jsonrpc":"2.0","result":5,"id":7})");
  EXPECT_EQ(*JsonRpcCodec::WriteReply(success, Request(R"({"method":"m","id":"7"})")),
            R"({"jsonrpc":"2.0","result":5,"id":"7"})");
  InvokeResult nothing;
  nothing.Status = InvokeStatus::Success;
  EXPECT_EQ(*JsonRpcCodec::WriteReply(nothing, Request(R"({"method":"m","id":"a"})")),
            R"({"jsonrpc":"2.0","result":null,"id":"a"})");
}

TEST(JsonRpcMessages, FailuresMapToTheirCodes) {
  struct Case {
    InvokeStatus Status;
    std::optional<std::string> Message;
    std::string Expected;
  };
  const Case cases[] = {
      {InvokeStatus::UnFound, {}, R"({"code":-32601,"message":"函数未找到"})"},
      {InvokeStatus::UnEnable, {}, R"({"code":-32601,"message":"函数已被禁用"})"},
      {InvokeStatus::InvocationException, "函数内部发生异常，信息：secret",
       R"({"code":-32603,"message":"函数内部异常"})"},
      {InvokeStatus::Exception, "调用参数计数不匹配", R"({"code":-32602,"message":"调用参数计数不匹配"})"},
  };
  for (const auto& c : cases) {
    InvokeResult result;
    result.Status = c.Status;
    result.Message = c.Message;
    EXPECT_EQ(*JsonRpcCodec::WriteReply(result, Request(R"({"method":"m","id":"1"})")),
              R"({"jsonrpc":"2.0","error":)" + c.Expected + R"(,"id":"1"})");
  }
  InvokeResult ready;
  EXPECT_FALSE(JsonRpcCodec::WriteReply(ready, Request(R"({"method":"m","id":"1"})")));
}

struct Nest {
  std::vector<Nest> Inner;
  static void Describe(TypeBuilder<Nest>& type) {
    type.Name("Nest");
    type.Field("Inner", &Nest::Inner);
  }
};

TEST(JsonRpcMessages, AResultThatCannotBeWrittenIsAnInternalError) {
  Nest deep;
  Nest* at = &deep;
  for (int i = 0; i < 300; ++i) at = &at->Inner.emplace_back();
  InvokeResult result;
  result.Status = InvokeStatus::Success;
  result.Result = Value(std::move(deep));
  EXPECT_EQ(*JsonRpcCodec::WriteReply(result, Request(R"({"method":"m","id":"1"})")),
            R"({"jsonrpc":"2.0","error":{"code":-32603,"message":"函数内部异常"},"id":"1"})");
}

TEST(JsonRpcMessages, AReplyNeedsAResultOrErrorMemberAndANumericId) {
  struct Case {
    const char* Text;
    std::optional<int64_t> Sign;
  };
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","result":1,"id":"4"})", 4},
      {R"({"result":null,"id":4})", 4},
      {R"({"error":{"code":1,"message":"m"},"id":"-2"})", -2},
      {R"({"method":"a.result.error","params":["result"],"id":"4"})", std::nullopt},
      {R"({"result":1,"id":"4x"})", std::nullopt},
      {R"({"result":1,"id":""})", std::nullopt},
      {R"({"result":1,"id":4.5})", std::nullopt},
      {R"({"result":1})", std::nullopt},
      {R"(["result"])", std::nullopt},
  };
  for (const auto& c : cases) {
    auto reply = JsonRpcCodec::ReadResponse(c.Text);
    ASSERT_EQ(reply.has_value(), c.Sign.has_value()) << c.Text;
    if (reply) {
      EXPECT_EQ(reply->Sign, *c.Sign) << c.Text;
    }
  }
  auto error = JsonRpcCodec::ReadResponse(R"({"error":{"code":-32601,"message":"函数未找到"},"id":"1"})");
  ASSERT_TRUE(error && error->Error);
  EXPECT_EQ(error->Error->Code, -32601);
  EXPECT_EQ(error->Error->Message, "函数未找到");
}

TEST(JsonRpcMessages, ResultsConvertToTheWantedType) {
  EXPECT_EQ(JsonRpcCodec::ConvertResult(Json(5), TypeOf<int32_t>()).As<int32_t>(), 5);
  EXPECT_EQ(JsonRpcCodec::ConvertResult(Json(5), TypeOf<std::string>()).As<std::string>(), "5");
  EXPECT_EQ(JsonRpcCodec::ConvertResult(Json("5"), TypeOf<int32_t>()).As<int32_t>(), 5);
  EXPECT_EQ(JsonRpcCodec::ConvertResult(Json(""), TypeOf<std::string>()).As<std::string>(), "");
  EXPECT_EQ(JsonRpcCodec::ConvertResult(Json::parse(R"({"X":1,"Y":2})"), TypeOf<Point>()).As<Point>(),
            (Point{1, 2}));
  EXPECT_EQ(JsonRpcCodec::ConvertResult(Json(nullptr), TypeOf<int32_t>()).As<int32_t>(), 0);
  EXPECT_TRUE(JsonRpcCodec::ConvertResult(Json(nullptr), TypeOf<std::optional<std::string>>()).HasValue());
  EXPECT_THROW(JsonRpcCodec::ConvertResult(Json(int64_t{1} << 40), TypeOf<int32_t>()), std::exception);
  EXPECT_THROW(JsonRpcCodec::ConvertResult(Json("x"), TypeOf<int32_t>()), std::exception);
}

TEST(JsonRpcMessages, ParametersBindByPositionOrByName) {
  auto add = MethodOf("Add");
  auto scale = MethodOf("Scale");
  auto touch = MethodOf("Touch");
  auto caller = MethodOf("Caller");
  auto context = std::make_shared<JsonRpcCallContext>(nullptr, JRPT::Tcp, "{}");
  auto bind = [&](const std::shared_ptr<MethodInstance>& method, const std::string& params) {
    return JsonRpcCodec::BindParameters(Request(R"({"method":"m",)" + params + "}"), *method, context);
  };
  auto ints = [](const std::vector<Value>& values) {
    std::vector<int32_t> out;
    for (const auto& value : values) out.push_back(value.As<int32_t>());
    return out;
  };
  EXPECT_EQ(ints(bind(add, R"("params":[1,2])")), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(ints(bind(add, R"("params":{"b":2,"a":1,"other":3})")), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(ints(bind(scale, R"("params":{"value":3})")), (std::vector<int32_t>{3, 10}));
  EXPECT_TRUE(bind(touch, R"("params":null)").empty());
  EXPECT_TRUE(bind(touch, R"("id":1)").empty());
  auto withContext = bind(caller, R"("params":[5])");
  ASSERT_EQ(withContext.size(), 2u);
  EXPECT_EQ(withContext[0].As<std::shared_ptr<IJsonRpcCallContext>>(), context);
  EXPECT_EQ(withContext[1].As<int32_t>(), 5);

  for (const char* params : {R"("params":[1])", R"("params":[1,2,3])", R"("params":{"a":1})", R"("id":1)"}) {
    try {
      bind(add, params);
      ADD_FAILURE() << params;
    } catch (const RpcException& e) {
      EXPECT_STREQ(e.what(), "调用参数计数不匹配") << params;
    }
  }
  EXPECT_THROW(bind(caller, R"("params":[5,6])"), RpcException);
  EXPECT_THROW(bind(add, R"("params":["x",2])"), std::exception);
  EXPECT_THROW(bind(add, R"("params":5)"), FormatException);
}

}  // namespace
}  // namespace Corvane::Testing
