#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <corvane/http/websocket/WSTools.h>
#include <corvane/http/websocket/WebSocketDataHandlingAdapter.h>
#include <corvane/sockets/adapters/OverlengthException.h>

namespace Corvane {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Repeat(size_t count, uint8_t value = 'x') {
  return Bytes(count, value);
}

Bytes ServerFrame(WSDataType opcode, const Bytes& payload, bool fin = true) {
  WSDataFrame frame;
  AppendBinary(frame, payload);
  frame.Opcode = opcode;
  auto bytes = BuildResponseToBytes(frame);
  if (!fin) bytes[0] &= 0x7F;
  return bytes;
}

Bytes ClientFrame(WSDataType opcode, const Bytes& payload) {
  WSDataFrame frame;
  AppendBinary(frame, payload);
  frame.Opcode = opcode;
  return BuildRequestToBytes(frame);
}

struct LengthCase {
  size_t Length;
  Bytes Header;
};

TEST(WSFrameTests, WritesTheShortestLengthForm) {
  const std::vector<LengthCase> cases = {
      {0, {0x82, 0x00}},
      {125, {0x82, 0x7D}},
      {126, {0x82, 0x7E, 0x00, 0x7E}},
      {65535, {0x82, 0x7E, 0xFF, 0xFF}},
      {65536, {0x82, 0x7F, 0, 0, 0, 0, 0, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    const auto bytes = ServerFrame(WSDataType::Binary, Repeat(c.Length));
    ASSERT_EQ(bytes.size(), c.Header.size() + c.Length) << c.Length;
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(c.Header.size())), c.Header) << c.Length;
  }
}

TEST(WSFrameTests, ServerFormIsUnmaskedAndClientFormMaskedWithFreshKeys) {
  WSDataFrame text;
  AppendText(text, "abc");
  EXPECT_EQ(BuildResponseToBytes(text), (Bytes{0x81, 0x03, 'a', 'b', 'c'}));

  WSDataFrame ping;
  ping.Opcode = WSDataType::Ping;
  EXPECT_EQ(BuildResponseToBytes(ping), (Bytes{0x89, 0x00}));

  // A frame received masked and echoed by a server must go out unmasked.
  WSDataFrame echoed;
  AppendText(echoed, "abc");
  echoed.Mask = true;
  echoed.MaskingKey = std::array<uint8_t, 4>{1, 2, 3, 4};
  EXPECT_EQ(BuildResponseToBytes(echoed)[1], 0x03);

  const auto first = ClientFrame(WSDataType::Text, {'a', 'b', 'c'});
  const auto second = ClientFrame(WSDataType::Text, {'a', 'b', 'c'});
  ASSERT_EQ(first.size(), 2u + 4u + 3u);
  EXPECT_EQ(first[1], 0x83);
  EXPECT_NE(Bytes(first.begin() + 2, first.begin() + 6), Bytes(second.begin() + 2, second.begin() + 6));
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(first[6 + i] ^ first[2 + (i % 4)], "abc"[i]);
}

TEST(WSFrameTests, MaskStringMustBeFourBytes) {
  WSDataFrame frame;
  SetMaskString(frame, "abcd");
  EXPECT_EQ(frame.MaskingKey, (std::array<uint8_t, 4>{'a', 'b', 'c', 'd'}));
  EXPECT_THROW(SetMaskString(frame, "abcde"), OverlengthException);
  EXPECT_THROW(SetMaskString(frame, "中"), OverlengthException);
  EXPECT_EQ(frame.MaskingKey, (std::array<uint8_t, 4>{'a', 'b', 'c', 'd'}));
}

TEST(WSFrameTests, AcceptValueFollowsTheRfcExample) {
  EXPECT_EQ(WSTools::CalculateBase64Key("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  EXPECT_EQ(WSTools::CreateBase64Key().size(), 24u);
  EXPECT_NE(WSTools::CreateBase64Key(), WSTools::CreateBase64Key());
}

TEST(WSFrameTests, UpgradeRequestAndAnswer) {
  std::string key;
  auto request = WSTools::GetWSRequest("127.0.0.1:80", "/ws?a=1", std::string("13"), key);
  EXPECT_EQ(request->Method(), "GET");
  EXPECT_EQ(request->URL(), "/ws?a=1");
  EXPECT_EQ(request->GetHeader("Host"), "127.0.0.1:80");
  EXPECT_EQ(request->GetHeader("origin"), "PYRN");
  EXPECT_EQ(request->GetHeader("sec-websocket-version"), "13");
  EXPECT_EQ(request->GetHeader("Sec-WebSocket-Key"), key);

  HttpResponse response;
  ASSERT_TRUE(WSTools::TryGetResponse(*request, response));
  EXPECT_EQ(response.StatusCode(), "101");
  EXPECT_EQ(response.StatusMessage(), "switching protocols");
  EXPECT_EQ(response.GetHeader("upgrade"), "websocket");
  EXPECT_EQ(response.GetHeader("Sec-WebSocket-Accept"), WSTools::CalculateBase64Key(key));

  HttpRequest plain;
  plain.SetHeaderByKey("upgrade", "websocket");
  plain.SetHeaderByKey("connection", "upgrade");
  HttpResponse untouched;
  EXPECT_FALSE(WSTools::TryGetResponse(plain, untouched));
  EXPECT_EQ(untouched.StatusCode(), "200");
  EXPECT_FALSE(untouched.GetHeader("upgrade"));
}

struct Received {
  WSDataType Opcode;
  bool Fin;
  Bytes Payload;
  bool operator==(const Received&) const = default;
};

class FrameReader {
 public:
  explicit FrameReader(int32_t maxPackageSize = DataHandlingAdapter::kDefaultMaxPackageSize) {
    m_adapter->SetMaxPackageSize(maxPackageSize);
    m_adapter->SetReceivedCallBack([this](ByteBlock*, IRequestInfo* request) {
      auto& frame = dynamic_cast<WSDataFrame&>(*request);
      auto payload = frame.Payload();
      Frames.push_back({frame.Opcode, frame.FIN, Bytes(payload.begin(), payload.end())});
      if (ThrowOnce) {
        ThrowOnce = false;
        throw std::runtime_error("handler failed");
      }
    });
  }
  void Feed(const Bytes& bytes, size_t pieceSize) {
    for (size_t at = 0; at < bytes.size(); at += pieceSize) {
      Bytes piece(bytes.begin() + static_cast<long>(at),
                  bytes.begin() + static_cast<long>(std::min(bytes.size(), at + pieceSize)));
      ByteBlock block{std::span<uint8_t>(piece)};
      m_adapter->ReceivedInput(block);
    }
  }

  std::vector<Received> Frames;
  bool ThrowOnce = false;

 private:
  std::shared_ptr<WebSocketDataHandlingAdapter> m_adapter = std::make_shared<WebSocketDataHandlingAdapter>();
};

Bytes Join(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(WSFrameReaderTests, DeliversEachFrameOnceWhateverTheCuts) {
  const Bytes big = Repeat(70000, 'b');
  const Bytes medium = Repeat(300, 'm');
  const auto stream =
      Join({ClientFrame(WSDataType::Text, {'h', 'i'}), ServerFrame(WSDataType::Binary, medium, false),
            ClientFrame(WSDataType::Cont, big), ServerFrame(WSDataType::Ping, {}),
            ClientFrame(WSDataType::Close, {0x03, 0xE8})});
  const std::vector<Received> expected = {{WSDataType::Text, true, {'h', 'i'}},
                                          {WSDataType::Binary, false, medium},
                                          {WSDataType::Cont, true, big},
                                          {WSDataType::Ping, true, {}},
                                          {WSDataType::Close, true, {0x03, 0xE8}}};
  for (size_t pieceSize : {size_t{1}, size_t{3}, size_t{7}, size_t{4096}, stream.size()}) {
    FrameReader reader;
    reader.Feed(stream, pieceSize);
    EXPECT_EQ(reader.Frames, expected) << "pieces of " << pieceSize;
  }
}

TEST(WSFrameReaderTests, KeepsReadingAfterAHandlerFails) {
  FrameReader reader;
  reader.ThrowOnce = true;
  reader.Feed(Join({ServerFrame(WSDataType::Text, {'a'}), ServerFrame(WSDataType::Text, {'b'})}), 64);
  ASSERT_EQ(reader.Frames.size(), 2u);
  EXPECT_EQ(reader.Frames[1].Payload, Bytes{'b'});
}

TEST(WSFrameReaderTests, RefusesLengthsAboveTheLimitBeforeAllocating) {
  const std::vector<Bytes> headers = {
      {0x82, 0x7F, 0x80, 0, 0, 0, 0, 0, 0, 0},           // 2^63
      {0x82, 0x7F, 0, 0, 0, 1, 0, 0, 0, 0},              // 4 GiB: its low 32 bits are 0
      {0x82, 0x7F, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF},  // just under 2 GiB
      {0x82, 0x7E, 0x04, 0x01},                          // 1025 against a limit of 1024
  };
  for (const auto& header : headers) {
    FrameReader reader(1024);
    reader.Feed(Join({header, Repeat(16)}), 64);
    // The stream cannot be resynchronised, so nothing after the refused header is read as a frame.
    reader.Feed(ServerFrame(WSDataType::Text, {'a'}), 64);
    EXPECT_TRUE(reader.Frames.empty());
  }
  FrameReader atLimit(1024);
  atLimit.Feed(ServerFrame(WSDataType::Binary, Repeat(1024)), 100);
  EXPECT_EQ(atLimit.Frames.size(), 1u);
}

}  // namespace
}  // namespace Corvane
