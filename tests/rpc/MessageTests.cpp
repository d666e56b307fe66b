#include <gtest/gtest.h>

#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/messages/PayloadReader.h>
#include <corvane/rpc/messages/WaitPingPackage.h>
#include <corvane/rpc/messages/WaitSetID.h>
#include <corvane/rpc/messages/WaitVerify.h>

#include "RecordTesting.h"

namespace Corvane {
namespace {

using namespace Wire;

using U = CorvaneRpcUtility;

TEST(MessageBody, ProtocolNumbersTravelAsTheirWorkedBytes) {
  const std::pair<int16_t, Bytes> cases[] = {
      {U::P_200_Invoke_Request, {0x38, 0xFF}},
      {U::P_1200_Invoke_Response, {0x50, 0xFB}},
      {U::P_0_Handshake_Request, {0x00, 0x00}},
      {U::P_1000_Handshake_Response, {0x18, 0xFC}},
      {int16_t{1}, {0x01, 0x00}},
      {int16_t{300}, {0x2C, 0x01}},
  };
  const Bytes payload{0xAB, 0xCD};
  for (const auto& [protocol, bytes] : cases) {
    MessageBody body(protocol, payload);
    auto segments = body.Segments();
    EXPECT_EQ(Bytes(segments[0].begin(), segments[0].end()), bytes) << protocol;
    EXPECT_EQ(segments[1].data(), payload.data());  // the payload is sent in place, not copied
    Bytes frame = body.ToArray();
    EXPECT_EQ(frame, Join({bytes, payload})) << protocol;
    MessageBody parsed = MessageBody::Parse(frame);
    EXPECT_EQ(parsed.Protocol(), protocol);
    EXPECT_EQ(Bytes(parsed.Payload().begin(), parsed.Payload().end()), payload);
  }
}

TEST(MessageBody, AUserMessageWithoutPayloadIsTwoBytesAndShorterBodiesAreRefused) {
  EXPECT_EQ(Frame(1, {}), (Bytes{0x01, 0x00}));
  MessageBody parsed = MessageBody::Parse(Bytes{0x01, 0x00});
  EXPECT_EQ(parsed.Protocol(), 1);
  EXPECT_TRUE(parsed.Payload().empty());

  for (const Bytes& shortBody : {Bytes{}, Bytes{0x38}}) {
    try {
      MessageBody::Parse(shortBody);
      ADD_FAILURE() << "a body of " << shortBody.size() << " bytes was accepted";
    } catch (const ProtocolException& failure) {
      EXPECT_STREQ(failure.what(), "消息的长度不足2字节，缺少协议号。");
    }
  }
}

// The handshake request of a client with token "corv" asking for ID "a", sign 1.
Bytes HandshakeObject() {
  return FastObject({FastMember("Token", Raw("corv")), FastMember("Handle", {0}), FastMember("Metadata", {}),
                     FastMember("ID", Raw("a")), FastMember("Message", {}), FastMember("Sign", I64(1)),
                     FastMember("Status", {0})});
}

TEST(ControlRecords, AHandshakeRequestIsACountAndTheFastBinaryObjectAfterProtocolZero) {
  const Bytes object = HandshakeObject();
  const Bytes expected = Join({Bytes{0x00, 0x00}, I32(static_cast<int32_t>(object.size())), object});

  WaitVerify request;
  request.Token = "corv";
  request.ID = "a";
  request.SetSign(1);
  EXPECT_EQ(Frame(U::P_0_Handshake_Request, RecordBytes(request)), expected);

  MessageBody parsed = MessageBody::Parse(expected);
  ASSERT_EQ(parsed.Protocol(), U::P_0_Handshake_Request);
  WaitVerify read = ReadRecord<WaitVerify>(parsed.Payload());
  EXPECT_EQ(read.Token, "corv");
  EXPECT_FALSE(read.Handle);
  EXPECT_EQ(read.Metadata, std::nullopt);
  EXPECT_EQ(read.ID, "a");
  EXPECT_EQ(read.Message(), std::nullopt);
  EXPECT_EQ(read.Sign(), 1);
  EXPECT_EQ(read.Status(), 0);
}

TEST(ControlRecords, HandshakeMembersAreFoundByNameInAnyOrder) {
  // A peer may order the members otherwise and send ones this side does not know.
  const Bytes object = FastObject({FastMember("Status", {2}), FastMember("Extra", Raw("x")),
                                   FastMember("Message", Raw("Token不受理")), FastMember("Sign", I64(9)),
                                   FastMember("Handle", {1})});
  WaitVerify read = ReadRecord<WaitVerify>(Join({I32(static_cast<int32_t>(object.size())), object}));
  EXPECT_EQ(read.Status(), 2);
  EXPECT_EQ(read.Message(), "Token不受理");
  EXPECT_EQ(read.Sign(), 9);
  EXPECT_TRUE(read.Handle);
  EXPECT_EQ(read.Token, std::nullopt);
}

TEST(ControlRecords, HandshakeRepliesCarryMetadataAndAnEmptyRequestIsValid) {
  WaitVerify reply;
  reply.Token = "corv";
  reply.Metadata.emplace().Add("app", "castwell").Add("os", "linux");
  reply.ID = "42";
  reply.SetStatus(1);
  reply.SetSign(7);
  WaitVerify read = ReadRecord<WaitVerify>(RecordBytes(reply));
  ASSERT_TRUE(read.Metadata.has_value());
  EXPECT_EQ(read.Metadata->Get("APP"), "castwell");
  EXPECT_EQ(read.Metadata->Get("os"), "linux");
  EXPECT_EQ(read.ID, "42");
  EXPECT_EQ(read.Status(), 1);
  EXPECT_EQ(read.Sign(), 7);

  // Nothing set at all still makes a whole request. FastBinary reads empty texts back as null,
  // which a token comparison on the service has to allow for.
  WaitVerify empty;
  empty.Token = "";
  WaitVerify emptyRead = ReadRecord<WaitVerify>(RecordBytes(empty));
  EXPECT_EQ(emptyRead.Token, std::nullopt);
  EXPECT_EQ(emptyRead.ID, std::nullopt);
  EXPECT_EQ(emptyRead.Metadata, std::nullopt);
}

TEST(ControlRecords, IdResetAndPingHaveTheHandWrittenBytes) {
  const Bytes setIdObject =
      FastObject({FastMember("OldID", Raw("a")), FastMember("NewID", Raw("b")), FastMember("Message", {}),
                  FastMember("Sign", I64(2)), FastMember("Status", {1})});
  const Bytes setIdPayload = Join({I32(static_cast<int32_t>(setIdObject.size())), setIdObject});
  WaitSetID setId;
  setId.OldID = "a";
  setId.NewID = "b";
  setId.SetSign(2);
  setId.SetStatus(1);
  EXPECT_EQ(RecordBytes(setId), setIdPayload);
  WaitSetID setIdRead = ReadRecord<WaitSetID>(setIdPayload);
  EXPECT_EQ(setIdRead.OldID, "a");
  EXPECT_EQ(setIdRead.NewID, "b");
  EXPECT_EQ(setIdRead.Sign(), 2);
  EXPECT_EQ(setIdRead.Status(), 1);

  const Bytes pingPayload = Join({Bytes{1}, Str("a"), Str("b"), NullStr(), I64(5), Bytes{16}});
  WaitPingPackage ping;
  ping.SetRoute(true);
  ping.SetSourceId("a");
  ping.SetTargetId("b");
  ping.SetSign(5);
  ping.SetStatus(16);
  EXPECT_EQ(RecordBytes(ping), pingPayload);
  WaitPingPackage pingRead = ReadRecord<WaitPingPackage>(pingPayload);
  EXPECT_TRUE(pingRead.Route());
  EXPECT_EQ(pingRead.SourceId(), "a");
  EXPECT_EQ(pingRead.TargetId(), "b");
  EXPECT_EQ(pingRead.Message(), std::nullopt);
  EXPECT_EQ(pingRead.Sign(), 5);
  EXPECT_EQ(pingRead.Status(), 16);
}

TEST(ControlRecords, ShortRecordsAreRefusedWhatRemainsInMemoryBehindThem) {
  const Bytes object = HandshakeObject();
  ExpectEveryCutRefused<WaitVerify>(Join({I32(static_cast<int32_t>(object.size())), object}));
  WaitSetID setId;
  setId.NewID = "b";
  ExpectEveryCutRefused<WaitSetID>(RecordBytes(setId));
  WaitPingPackage ping;
  ping.SetSourceId("a");
  ExpectEveryCutRefused<WaitPingPackage>(RecordBytes(ping));
}

TEST(ControlRecords, HostileCountsAndLengthsAreRefusedBeforeAnythingIsAllocated) {
  const Bytes object = HandshakeObject();
  const Bytes objectBody(object.begin() + 1, object.end());
  const std::pair<const char*, Bytes> verifyCases[] = {
      {"null object", I32(0)},
      {"negative count", Join({I32(-5), object})},
      {"count past the payload", Join({I32(INT32_MAX), object})},
      {"unknown frame version", Join({I32(static_cast<int32_t>(object.size())), Bytes{2}, objectBody})},
      {"member past its object", Join({I32(12), Bytes{1}, FastValue(Join({Bytes{2}, Raw("ID"), I32(9)}))})},
  };
  for (const auto& [name, payload] : verifyCases) {
    EXPECT_THROW(ReadRecord<WaitVerify>(payload), ProtocolException) << name;
  }
  // A string count far beyond the payload fails on the count, not on an allocation.
  EXPECT_THROW(ReadRecord<WaitPingPackage>(Join({Bytes{0}, I32(INT32_MAX - 1), Raw("abc")})),
               ProtocolException);

  try {
    ReadRecord<WaitPingPackage>(Bytes{0});
    ADD_FAILURE() << "a ping of one byte was accepted";
  } catch (const ProtocolException& failure) {
    EXPECT_EQ(std::string(failure.what()).rfind("消息数据不完整或格式错误", 0), 0u) << failure.what();
    EXPECT_THROW(std::rethrow_exception(failure.Inner()), IndexOutOfRangeException);
  }
}

TEST(ControlRecords, ProtocolFailuresHaveDefaultAndGivenTexts) {
  EXPECT_STREQ(TokenVerifyException("Token不受理").what(), "Token不受理");
  EXPECT_STRNE(TokenVerifyException().what(), "");
  ProtocolException wrapped("bad", std::make_exception_ptr(FormatException("inner")));
  EXPECT_STREQ(wrapped.what(), "bad");
  EXPECT_THROW(std::rethrow_exception(wrapped.Inner()), FormatException);
}

}  // namespace
}  // namespace Corvane
