#include <corvane/http/websocket/WSClientExtensions.h>

#include <mutex>

#include <corvane/core/Exceptions.h>
#include <corvane/core/config/DependencyObject.h>
#include <corvane/http/websocket/WSTools.h>
#include <corvane/http/websocket/WebSocketServerPlugin.h>

namespace Corvane {
namespace {

constexpr size_t kMaxCloseText = 123;
constexpr uint16_t kNormalClosure = 1000;
constexpr uint16_t kLowestCloseCode = 1000;
constexpr uint16_t kHighestCloseCode = 4999;
constexpr size_t kFrameOverhead = 1024;

IDependencyObject& Properties(const ITcpClientBase& client) {
  auto* properties = dynamic_cast<IDependencyObject*>(const_cast<ITcpClientBase*>(&client));
  if (properties == nullptr) throw InvalidCastException("该连接不能保存属性。");
  return *properties;
}

// One frame in the form of this end of the connection.
void AppendFrame(const ITcpClientBase& client, ByteBlock& block, WSDataFrame& frame) {
  if (client.IsClient()) {
    BuildRequest(frame, block);
  } else {
    BuildResponse(frame, block);
  }
}

std::vector<uint8_t> FrameBytes(const ITcpClientBase& client, WSDataFrame& frame) {
  ByteBlock block(static_cast<int32_t>(frame.Payload().size() + kFrameOverhead));
  AppendFrame(client, block, frame);
  return block.ToArray();
}

std::vector<uint8_t> FrameBytes(const ITcpClientBase& client, WSDataType opcode,
                                std::span<const uint8_t> payload) {
  WSDataFrame frame;
  if (!payload.empty()) AppendBinary(frame, payload);
  frame.Opcode = opcode;
  return FrameBytes(client, frame);
}

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// All fragments of one message, back to back.
std::vector<uint8_t> FragmentBytes(const ITcpClientBase& client, std::span<const uint8_t> buffer,
                                   int32_t packageSize) {
  if (packageSize < 1) throw ArgumentOutOfRangeException("packageSize");
  const size_t size = static_cast<size_t>(packageSize);
  if (buffer.size() <= size) return FrameBytes(client, WSDataType::Binary, buffer);
  ByteBlock block(static_cast<int32_t>(std::min<size_t>(buffer.size() + kFrameOverhead, INT32_MAX)));
  for (size_t sent = 0; sent < buffer.size(); sent += size) {
    const auto piece = buffer.subspan(sent, std::min(size, buffer.size() - sent));
    WSDataFrame frame;
    frame.Opcode = sent == 0 ? WSDataType::Binary : WSDataType::Cont;
    frame.FIN = sent + piece.size() == buffer.size();
    frame.Mask = client.IsClient();
    if (frame.Mask) frame.MaskingKey = WSTools::NewMaskingKey();
    WSTools::Build(block, frame, piece);
  }
  return block.ToArray();
}

template <class F>
bool Quietly(F&& send) noexcept {
  try {
    send();
    return true;
  } catch (...) {
    return false;
  }
}

// A text cut to at most `limit` bytes, never inside a UTF-8 sequence.
std::string_view CutAtCharacter(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

bool GetHandshaked(const ITcpClientBase& client) {
  return Properties(client).GetValue(WebSocketServerPlugin::HandshakedProperty());
}

void SetHandshaked(ITcpClientBase& client, bool value) {
  Properties(client).SetValue(WebSocketServerPlugin::HandshakedProperty(), value);
}

std::string GetWebSocketVersion(const ITcpClientBase& client) {
  return Properties(client).GetValue(WebSocketServerPlugin::WebSocketVersionProperty());
}

void SetWebSocketVersion(ITcpClientBase& client, std::string value) {
  Properties(client).SetValue(WebSocketServerPlugin::WebSocketVersionProperty(), std::move(value));
}

bool PingWS(ITcpClientBase& client) {
  return Quietly([&] { client.DefaultSend(FrameBytes(client, WSDataType::Ping, {})); });
}

bool PongWS(ITcpClientBase& client, std::span<const uint8_t> payload) {
  return Quietly([&] { client.DefaultSend(FrameBytes(client, WSDataType::Pong, payload)); });
}

bool CloseWithWS(ITcpClientBase& client, std::string_view msg) {
  return CloseWithWS(client, kNormalClosure, msg);
}

bool CloseWithWS(ITcpClientBase& client, uint16_t statusCode, std::string_view msg) {
  return Quietly([&] {
    std::vector<uint8_t> payload{static_cast<uint8_t>(statusCode >> 8),
                                 static_cast<uint8_t>(statusCode & 0xFF)};
    const auto text = Bytes(CutAtCharacter(msg, kMaxCloseText));
    payload.insert(payload.end(), text.begin(), text.end());
    client.DefaultSend(FrameBytes(client, WSDataType::Close, payload));
  });
}

void SendWithWS(ITcpClientBase& client, WSDataFrame& frame) {
  client.DefaultSend(FrameBytes(client, frame));
}

void SendWithWS(ITcpClientBase& client, std::span<const uint8_t> buffer) {
  client.DefaultSend(FrameBytes(client, WSDataType::Binary, buffer));
}

void SendWithWS(ITcpClientBase& client, const ByteBlock& byteBlock) {
  SendWithWS(client, byteBlock.Span());
}

void SendWithWS(ITcpClientBase& client, std::string_view text) {
  client.DefaultSend(FrameBytes(client, WSDataType::Text, Bytes(text)));
}

Task<void> SendWithWSAsync(ITcpClientBase& client, WSDataFrame frame) {
  return client.DefaultSendAsync(FrameBytes(client, frame));
}

Task<void> SendWithWSAsync(ITcpClientBase& client, std::span<const uint8_t> buffer) {
  return client.DefaultSendAsync(FrameBytes(client, WSDataType::Binary, buffer));
}

Task<void> SendWithWSAsync(ITcpClientBase& client, const ByteBlock& byteBlock) {
  return SendWithWSAsync(client, byteBlock.Span());
}

Task<void> SendWithWSAsync(ITcpClientBase& client, std::string_view text) {
  return client.DefaultSendAsync(FrameBytes(client, WSDataType::Text, Bytes(text)));
}

void SubSendWithWS(ITcpClientBase& client, std::span<const uint8_t> buffer, int32_t packageSize) {
  client.DefaultSend(FragmentBytes(client, buffer, packageSize));
}

void SubSendWithWS(ITcpClientBase& client, const ByteBlock& byteBlock, int32_t packageSize) {
  SubSendWithWS(client, byteBlock.Span(), packageSize);
}

Task<void> SubSendWithWSAsync(ITcpClientBase& client, std::span<const uint8_t> buffer, int32_t packageSize) {
  return client.DefaultSendAsync(FragmentBytes(client, buffer, packageSize));
}

std::optional<uint16_t> CloseCodeIn(std::span<const uint8_t> payload) {
  if (payload.size() < 2) return std::nullopt;
  const uint16_t code = static_cast<uint16_t>(payload[0] << 8 | payload[1]);
  if (code < kLowestCloseCode || code > kHighestCloseCode) return std::nullopt;
  return code;
}

Task<void> SubSendWithWSAsync(ITcpClientBase& client, const ByteBlock& byteBlock, int32_t packageSize) {
  return SubSendWithWSAsync(client, byteBlock.Span(), packageSize);
}

std::string CloseMessageOf(std::span<const uint8_t> payload) {
  if (CloseCodeIn(payload)) payload = payload.subspan(2);
  return {reinterpret_cast<const char*>(payload.data()), payload.size()};
}

}  // namespace Corvane
