#include <corvane/rpc/messages/PayloadReader.h>

#include <corvane/core/utility/StringExtension.h>

namespace Corvane {

PayloadReader::PayloadReader(std::span<const uint8_t> payload)
    // A view never writes: the const_cast only meets ByteBlock's one constructor for views.
    : m_block(std::span<uint8_t>(const_cast<uint8_t*>(payload.data()), payload.size())) {}

void PayloadReader::Read(IPackage& record) {
  Guard([&] { record.Unpackage(m_block); });
}

void PayloadReader::ReadRouter(RouterPackage& record) {
  Guard([&] { record.UnpackageRouter(m_block); });
}

void PayloadReader::ReadBody(RouterPackage& record) {
  Guard([&] { record.UnpackageBody(m_block); });
}

std::span<const uint8_t> PayloadReader::Rest() const {
  return m_block.Span().subspan(static_cast<size_t>(m_block.Position()));
}

void PayloadReader::ThrowMalformed(const CorvaneException& failure) {
  throw ProtocolException(Format("消息数据不完整或格式错误，信息：{0}", {failure.what()}),
                          std::current_exception());
}

}  // namespace Corvane
