/*
 * Holds the common ends of both directions: ReceivedInput guards the subclass's parsing and turns
 * its failures into OnError, while GoReceived and GoSend hand results to the callbacks.
 */
#include <corvane/sockets/adapters/UdpDataHandlingAdapter.h>

#include <corvane/sockets/adapters/AdapterTexts.h>
#include <corvane/sockets/adapters/OverlengthException.h>

namespace Corvane {

void UdpDataHandlingAdapter::ReceivedInput(const EndPoint& remote, ByteBlock& block) {
  detail::GuardReceive([&] { PreviewReceived(remote, block); },
                       [&](const std::string& message) { OnError(message, true, true); });
}

void UdpDataHandlingAdapter::OnError(const std::string& error, bool reset, bool log) {
  if (reset) Reset();
  if (log) LogError(error);
}

void UdpDataHandlingAdapter::GoReceived(const EndPoint& remote, ByteBlock* block, IRequestInfo* request) {
  if (m_receivedCallBack) m_receivedCallBack(remote, block, request);
}

void UdpDataHandlingAdapter::GoSend(const EndPoint& endPoint, std::span<const uint8_t> datagram) {
  // A missing receive callback drops the message silently, but a missing send callback is reported
  // to the sender.
  if (!m_sendCallBack) throw ArgumentNullException("SendCallBack");
  m_sendCallBack(endPoint, datagram);
}

std::unique_ptr<ByteBlock> UdpDataHandlingAdapter::Join(TransferBytes transferBytes) const {
  int64_t total = 0;
  // The sum is 64-bit so that the limit check cannot be fooled by overflow; once it passes, the
  // total fits int32_t, the limit's own type.
  for (const auto& segment : transferBytes) total += static_cast<int64_t>(segment.size());
  if (total > MaxPackageSize()) throw OverlengthException(AdapterTexts::kSendTooLong);
  auto block = std::make_unique<ByteBlock>(static_cast<int32_t>(total));
  for (const auto& segment : transferBytes) block->Write(segment);
  return block;
}

}  // namespace Corvane
