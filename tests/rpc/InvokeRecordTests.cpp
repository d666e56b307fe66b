#include <gtest/gtest.h>

#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/invoke/CanceledPackage.h>
#include <corvane/rpc/invoke/CorvaneRpcPackage.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/messages/PayloadReader.h>
#include <corvane/sockets/ClientNotFindException.h>

#include "RecordTesting.h"

namespace Corvane {
namespace {

using namespace Wire;

TEST(InvokeRecords, TheWorkedRequestHasItsBytesBothWays) {
  const std::string key = "playerstate.getplayertype";
  const Bytes expected = Join({Bytes{0x38, 0xFF}, Bytes{0x00}, Bytes{0x01, 0x00, 0x00, 0x00, 0x31},
                               Bytes{0xFF, 0xFF, 0xFF, 0xFF}, Bytes{0xFF, 0xFF, 0xFF, 0xFF},
                               Bytes{0x01, 0, 0, 0, 0, 0, 0, 0}, Bytes{0x00}, Bytes{0x00}, Bytes{0x02},
                               Bytes{0x00}, Bytes{0x19, 0x00, 0x00, 0x00}, Raw(key), Bytes{0x00, 0x00}});

  CorvaneRpcPackage request;
  request.SetSourceId("1");
  request.SetMethodName(key);
  request.SetSign(1);
  request.LoadInvokeOption(&InvokeOption::WaitInvoke);
  Bytes payload = RecordBytes(request);
  EXPECT_EQ(Frame(CorvaneRpcUtility::P_200_Invoke_Request, payload), expected);

  MessageBody parsed = MessageBody::Parse(expected);
  EXPECT_EQ(parsed.Protocol(), CorvaneRpcUtility::P_200_Invoke_Request);
  auto read = ReadRecord<CorvaneRpcPackage>(parsed.Payload());
  EXPECT_FALSE(read.Route());
  EXPECT_EQ(read.SourceId(), "1");
  EXPECT_EQ(read.TargetId(), std::nullopt);
  EXPECT_EQ(read.Message(), std::nullopt);
  EXPECT_EQ(read.Sign(), 1);
  EXPECT_EQ(read.Status(), 0);
  EXPECT_EQ(read.SerializationType(), SerializationType::FastBinary);
  EXPECT_EQ(read.Feedback(), FeedbackType::WaitInvoke);
  EXPECT_FALSE(read.IsByRef());
  EXPECT_EQ(read.MethodName(), key);
  EXPECT_EQ(read.ReturnParameterBytes(), std::nullopt);
  EXPECT_TRUE(read.ParametersBytes().empty());
}

TEST(InvokeRecords, NullAndEmptyTravelDifferently) {
  CorvaneRpcPackage reply;
  reply.SetRoute(true);
  reply.SetSourceId("");
  reply.SetTargetId(std::nullopt);
  reply.SetMessage("");
  reply.SetSign(-2);
  reply.SetStatus(1);
  reply.SetSerializationType(SerializationType::Json);
  reply.SetFeedback(FeedbackType::WaitSend);
  reply.SetIsByRef(true);
  reply.SetMethodName("");
  reply.SetReturnParameterBytes(Bytes{});
  reply.SetParametersBytes({Bytes{7}, std::nullopt, Bytes{}});
  const Bytes expected =
      Join({Bytes{1}, Str(""), NullStr(), Str(""), I64(-2), Bytes{1}, Bytes{1}, Bytes{1}, Bytes{1}, Str(""),
            Bytes{1}, I32(0), Bytes{3}, Bytes{1}, I32(1), Bytes{7}, Bytes{0}, Bytes{1}, I32(0)});
  EXPECT_EQ(RecordBytes(reply), expected);

  auto read = ReadRecord<CorvaneRpcPackage>(expected);
  EXPECT_EQ(read.SourceId(), "");
  EXPECT_EQ(read.TargetId(), std::nullopt);
  EXPECT_EQ(read.Message(), "");
  EXPECT_EQ(read.MethodName(), "");
  EXPECT_EQ(read.ReturnParameterBytes(), Bytes{});
  EXPECT_EQ(read.ParametersBytes(), (ParameterBytesList{Bytes{7}, std::nullopt, Bytes{}}));
  EXPECT_EQ(read.SerializationType(), SerializationType::Json);
  EXPECT_EQ(read.Feedback(), FeedbackType::WaitSend);
  EXPECT_TRUE(read.IsByRef());
  EXPECT_EQ(RecordBytes(read), expected);
}

TEST(InvokeRecords, TheCancelRecordIsTheRouterHeaderAndTheSign) {
  const Bytes expected = Join({Bytes{1}, Str("a"), Str("b"), I64(-3)});
  CanceledPackage cancel;
  cancel.SetRoute(true);
  cancel.SetSourceId("a");
  cancel.SetTargetId("b");
  cancel.SetSign(-3);
  EXPECT_EQ(RecordBytes(cancel), expected);
  auto read = ReadRecord<CanceledPackage>(expected);
  EXPECT_TRUE(read.Route());
  EXPECT_EQ(read.SourceId(), "a");
  EXPECT_EQ(read.TargetId(), "b");
  EXPECT_EQ(read.Sign(), -3);
}

TEST(InvokeRecords, TheHeaderIsReadAloneBeforeTheBody) {
  CorvaneRpcPackage request;
  request.SetRoute(true);
  request.SetSourceId("a");
  request.SetTargetId("b");
  request.SetMethodName("k");
  const Bytes payload = RecordBytes(request);

  PayloadReader reader(payload);
  CorvaneRpcPackage read;
  reader.ReadRouter(read);
  EXPECT_TRUE(read.Route());
  EXPECT_EQ(read.TargetId(), "b");
  EXPECT_EQ(read.MethodName(), std::nullopt);
  EXPECT_EQ(reader.Rest().size(), payload.size() - Join({Bytes{1}, Str("a"), Str("b")}).size());
  reader.ReadBody(read);
  EXPECT_EQ(read.MethodName(), "k");
  EXPECT_TRUE(reader.Rest().empty());
}

TEST(InvokeRecords, ShortAndHostileRecordsAreRefused) {
  CorvaneRpcPackage request;
  request.SetSourceId("a");
  request.SetMethodName("calculator.add");
  request.SetReturnParameterBytes(Bytes{4});
  request.SetParametersBytes({Bytes{1, 2}, std::nullopt});
  ExpectEveryCutRefused<CorvaneRpcPackage>(RecordBytes(request));
  CanceledPackage cancel;
  cancel.SetTargetId("b");
  ExpectEveryCutRefused<CanceledPackage>(RecordBytes(cancel));

  // Everything up to and including MethodName of a request without IDs or message.
  const Bytes head =
      Join({Bytes{0}, NullStr(), NullStr(), NullStr(), I64(1), Bytes{0}, Bytes{0}, Bytes{2}, Bytes{0}});
  const std::pair<const char*, Bytes> hostile[] = {
      {"method name longer than the payload", Join({head, I32(INT32_MAX), Raw("k")})},
      {"result longer than the payload", Join({head, Str("k"), Bytes{1}, I32(INT32_MAX - 4), Bytes{0}})},
      {"result of negative length", Join({head, Str("k"), Bytes{1}, I32(-2), Bytes{0}})},
      {"255 arguments announced, none sent", Join({head, Str("k"), Bytes{0}, Bytes{0xFF}})},
      {"argument longer than the payload",
       Join({head, Str("k"), Bytes{0}, Bytes{1}, Bytes{1}, I32(100), Bytes{9}})},
  };
  for (const auto& [name, payload] : hostile) {
    EXPECT_THROW(ReadRecord<CorvaneRpcPackage>(payload), ProtocolException) << name;
  }

  // Feedback and serialization bytes that name nothing are kept for the engine to judge.
  Bytes odd = Join({Bytes{0}, NullStr(), NullStr(), NullStr(), I64(1), Bytes{0}, Bytes{7}, Bytes{9}, Bytes{5},
                    NullStr(), Bytes{0}, Bytes{0}});
  auto read = ReadRecord<CorvaneRpcPackage>(odd);
  EXPECT_EQ(static_cast<int>(read.SerializationType()), 7);
  EXPECT_EQ(static_cast<int>(read.Feedback()), 9);
  EXPECT_TRUE(read.IsByRef());
}

TEST(InvokeRecords, AtMost255ArgumentsAreWritten) {
  CorvaneRpcPackage request;
  request.SetParametersBytes(ParameterBytesList(255, Bytes{1}));
  auto read = ReadRecord<CorvaneRpcPackage>(RecordBytes(request));
  EXPECT_EQ(read.ParametersBytes().size(), 255u);

  request.ParametersBytes().push_back(std::nullopt);
  ByteBlock block(256);
  EXPECT_THROW(request.Package(block), ArgumentOutOfRangeException);
}

TEST(InvokeRecords, LoadInvokeOptionTakesOnlyAnInvokeOption) {
  CorvaneRpcPackage request;
  request.LoadInvokeOption(&InvokeOption::OnlySend);
  EXPECT_EQ(request.Feedback(), FeedbackType::OnlySend);
  const InvokeOption json(std::chrono::milliseconds(60000), FeedbackType::WaitSend, SerializationType::Json);
  request.LoadInvokeOption(&json);
  EXPECT_EQ(request.Feedback(), FeedbackType::WaitSend);
  EXPECT_EQ(request.SerializationType(), SerializationType::Json);

  struct OtherOption final : IInvokeOption {
    std::stop_token Token() const override { return {}; }
    void SetToken(std::stop_token) override {}
    Corvane::FeedbackType FeedbackType() const override { return Corvane::FeedbackType::OnlySend; }
    void SetFeedbackType(Corvane::FeedbackType) override {}
    std::chrono::milliseconds Timeout() const override { return std::chrono::milliseconds(5000); }
    void SetTimeout(std::chrono::milliseconds) override {}
  } other;
  EXPECT_THROW(request.LoadInvokeOption(nullptr), ArgumentNullException);
  EXPECT_THROW(request.LoadInvokeOption(&other), ArgumentException);
  EXPECT_EQ(request.Feedback(), FeedbackType::WaitSend);
}

TEST(ReplyStatus, EachFailureStatusBecomesItsExceptionText) {
  struct Case {
    uint8_t status;
    std::optional<std::string> message;
    const char* text;
  };
  const Case cases[] = {
      {5, "boom", "发生异常，信息：boom。"},
      {5, std::nullopt, "发生异常，信息：。"},
      {6, "no route", "不允许路由该包，信息：no route。"},
      {7, "ignored", "未找到该公共方法，或该方法未标记为Rpc"},
      {8, "ignored", "方法已被禁用"},
      {9, "函数内部发生异常，信息：x", "函数执行异常，详细信息：函数内部发生异常，信息：x"},
      {0, std::nullopt, "未知错误"},
      {200, std::nullopt, "200"},
  };
  for (const Case& c : cases) {
    CorvaneRpcPackage reply;
    reply.SetStatus(c.status);
    reply.SetMessage(c.message);
    try {
      reply.ThrowStatus();
      ADD_FAILURE() << "status " << int{c.status} << " passed";
    } catch (const RpcException& failure) {
      EXPECT_STREQ(failure.what(), c.text) << int{c.status};
    }
  }
  CorvaneRpcPackage success;
  success.SetStatus(1);
  success.SetMessage("anything");
  EXPECT_NO_THROW(success.ThrowStatus());
}

TEST(ReplyStatus, ClientNotFoundNamesTheClientThatWasCalled) {
  // A routed request goes back with its IDs swapped, so the called client is the reply's source.
  CorvaneRpcPackage reply;
  reply.SetRoute(true);
  reply.SetSourceId("caller");
  reply.SetTargetId("missing");
  reply.SwitchId();
  reply.SetStatus(16);
  EXPECT_THROW(
      {
        try {
          reply.ThrowStatus();
        } catch (const ClientNotFindException& failure) {
          EXPECT_STREQ(failure.what(), "没有找到ID为missing的客户端。");
          throw;
        }
      },
      ClientNotFindException);
}

}  // namespace
}  // namespace Corvane
