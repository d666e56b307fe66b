#include <corvane/http/websocket/WebSocketDataHandlingAdapter.h>

#include <algorithm>
#include <cstring>

#include <corvane/buffers/CorvaneBitConverter.h>
#include <corvane/core/Exceptions.h>
#include <corvane/http/websocket/WSTools.h>
#include <corvane/sockets/adapters/OverlengthException.h>
#include <corvane/sockets/adapters/PartialMessage.h>

namespace Corvane {
namespace {

constexpr uint8_t kLength16Code = 126;
constexpr uint8_t kLength64Code = 127;
constexpr size_t kBaseHeader = 2;
constexpr size_t kKeyLength = 4;

uint64_t ReadBigEndian(const uint8_t* bytes, size_t count) {
  uint64_t value = 0;
  for (size_t i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

void WebSocketDataHandlingAdapter::Reset() {
  DataHandlingAdapter::Reset();
  m_headerCount = 0;
  m_pending.reset();
  m_missing = 0;
}

void WebSocketDataHandlingAdapter::OnError(const std::string& error, bool reset, bool log) {
  DataHandlingAdapter::OnError(error, reset, log);
  if (!reset) return;
  m_broken = true;
  // Past a framing error the stream cannot be read on; the peer must start over.
  if (auto client = Client()) client->Close(error);
}

void WebSocketDataHandlingAdapter::PreviewSend(IRequestInfo&) {
  throw NotImplementedException("WebSocket适配器不支持发送请求对象。");
}

void WebSocketDataHandlingAdapter::PreviewSend(TransferBytes) {
  throw NotImplementedException("WebSocket适配器不支持发送分段数据。");
}

void WebSocketDataHandlingAdapter::PreviewReceived(ByteBlock& block) {
  if (m_broken) return;
  std::span<const uint8_t> data = block.Span();
  while (!data.empty()) {
    const size_t taken = m_pending ? TakePayload(data) : TakeHeader(data);
    data = data.subspan(taken);
    if (Replaced()) return;
  }
}

size_t WebSocketDataHandlingAdapter::HeaderLength() const {
  if (m_headerCount < kBaseHeader) return kBaseHeader;
  const uint8_t code = m_header[1] & 0x7F;
  const size_t extension = code == kLength16Code ? 2 : code == kLength64Code ? 8 : 0;
  const size_t key = (m_header[1] & 0x80) != 0 ? kKeyLength : 0;
  return kBaseHeader + extension + key;
}

size_t WebSocketDataHandlingAdapter::TakeHeader(std::span<const uint8_t> data) {
  size_t taken = 0;
  // The length of the header is known once its first two bytes are in.
  while (taken < data.size() && m_headerCount < HeaderLength()) {
    const size_t count = std::min(HeaderLength() - m_headerCount, data.size() - taken);
    std::memcpy(m_header.data() + m_headerCount, data.data() + taken, count);
    m_headerCount += count;
    taken += count;
  }
  if (m_headerCount == HeaderLength()) BeginFrame();
  return taken;
}

void WebSocketDataHandlingAdapter::BeginFrame() {
  const uint8_t code = m_header[1] & 0x7F;
  size_t at = kBaseHeader;
  uint64_t length = code;
  if (code == kLength16Code) {
    length = ReadBigEndian(m_header.data() + at, 2);
    at += 2;
  } else if (code == kLength64Code) {
    length = ReadBigEndian(m_header.data() + at, 8);
    at += 8;
  }
  // The peer chooses this length, so check all 64 bits before allocating anything.
  if (length > static_cast<uint64_t>(std::max(MaxPackageSize(), 0))) {
    throw OverlengthException("WebSocket帧长度超出限制。");
  }
  auto frame = std::make_shared<WSDataFrame>();
  frame->FIN = (m_header[0] & 0x80) != 0;
  frame->RSV1 = (m_header[0] & 0x40) != 0;
  frame->RSV2 = (m_header[0] & 0x20) != 0;
  frame->RSV3 = (m_header[0] & 0x10) != 0;
  frame->Opcode = static_cast<WSDataType>(m_header[0] & 0x0F);
  frame->Mask = (m_header[1] & 0x80) != 0;
  frame->PayloadLength = static_cast<int32_t>(length);
  if (frame->Mask) {
    std::array<uint8_t, 4> key{};
    std::memcpy(key.data(), m_header.data() + at, key.size());
    frame->MaskingKey = key;
  }
  if (length > 0) frame->PayloadData = detail::PartialMessage::NewBlock(static_cast<int64_t>(length));
  m_headerCount = 0;
  m_pending = std::move(frame);
  m_missing = static_cast<int64_t>(length);
  if (m_missing == 0) Deliver();
}

size_t WebSocketDataHandlingAdapter::TakePayload(std::span<const uint8_t> data) {
  const size_t count = static_cast<size_t>(std::min<int64_t>(m_missing, static_cast<int64_t>(data.size())));
  ByteBlock& payload = *m_pending->PayloadData;
  detail::PartialMessage::Reserve(payload, m_pending->PayloadLength,
                                  payload.Len() + static_cast<int64_t>(count));
  payload.Write(data.first(count));
  m_missing -= static_cast<int64_t>(count);
  if (m_missing == 0) Deliver();
  return count;
}

void WebSocketDataHandlingAdapter::Deliver() {
  auto frame = std::move(m_pending);
  m_pending.reset();
  m_missing = 0;
  const auto& maskingKey = frame->MaskingKey;
  if (frame->Mask && frame->PayloadData && maskingKey) {
    auto payload =
        std::span<uint8_t>(frame->PayloadData->Buffer(), static_cast<size_t>(frame->PayloadData->Len()));
    WSTools::DoMask(payload, payload, *maskingKey);
  }
  DeliverPacket(nullptr, frame.get());
}

bool WebSocketDataHandlingAdapter::Replaced() const {
  if (DisposedValue()) return true;
  // Without a connection (an adapter driven on its own) there is nobody to replace it.
  auto client = Client();
  return client && client->DataHandlingAdapter().get() != this;
}

}  // namespace Corvane
