#include <corvane/rpc/messages/MessageBody.h>

#include <corvane/buffers/CorvaneBitConverter.h>
#include <corvane/rpc/RpcException.h>

namespace Corvane {

MessageBody::MessageBody(int16_t protocol, std::span<const uint8_t> payload)
    : m_protocol(protocol), m_protocolBytes{}, m_payload(payload) {
  CorvaneBitConverter::Default().Put(protocol, m_protocolBytes.data());
}

MessageBody MessageBody::Parse(std::span<const uint8_t> body) {
  if (body.size() < kProtocolBytes) throw ProtocolException("消息的长度不足2字节，缺少协议号。");
  return MessageBody(CorvaneBitConverter::Default().Get<int16_t>(body.data()), body.subspan(kProtocolBytes));
}

std::vector<uint8_t> MessageBody::ToArray() const {
  std::vector<uint8_t> bytes(m_protocolBytes.begin(), m_protocolBytes.end());
  bytes.insert(bytes.end(), m_payload.begin(), m_payload.end());
  return bytes;
}

}  // namespace Corvane
