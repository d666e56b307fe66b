#include <corvane/sockets/adapters/DataHandlingAdapter.h>

namespace Corvane {

void DataHandlingAdapter::OnLoaded(std::weak_ptr<ITcpClientBase> client) {
  m_owner.Bind(std::move(client));
}

void DataHandlingAdapter::ReceivedInput(ByteBlock& block) {
  if (DisposedValue()) return;
  detail::GuardReceive([&] { PreviewReceived(block); },
                       [&](const std::string& message) { OnError(message, true, true); });
}

void DataHandlingAdapter::OnError(const std::string& error, bool reset, bool log) {
  if (reset) Reset();
  if (log) m_owner.LogError(this, error);
}

void DataHandlingAdapter::Reset() {
  m_lastCacheTime = Clock::now();
}

void DataHandlingAdapter::GoReceived(ByteBlock* block, IRequestInfo* request) {
  if (m_receivedCallBack) m_receivedCallBack(block, request);
}

void DataHandlingAdapter::DeliverPacket(ByteBlock* block, IRequestInfo* request) {
  try {
    GoReceived(block, request);
  } catch (...) {
    OnError(ExceptionMessage(std::current_exception()), false, true);
  }
}

void DataHandlingAdapter::GoSend(std::span<const uint8_t> bytes) {
  if (!m_sendCallBack) throw ArgumentNullException("SendCallBack");
  m_sendCallBack(bytes);
}

void DataHandlingAdapter::ResetWhenCacheExpired() {
  if (!CacheTimeoutEnable()) return;
  if (!m_lastCacheTime || Clock::now() - *m_lastCacheTime > CacheTimeout()) Reset();
}

void DataHandlingAdapter::TouchCache(bool newMessage) {
  if (newMessage || UpdateCacheTimeWhenRev()) m_lastCacheTime = Clock::now();
}

}  // namespace Corvane
