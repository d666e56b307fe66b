#include <app/discovery/UdpConnect.h>

#include <app/discovery/DebugLog.h>
#include <corvane/buffers/ByteBlock.h>
#include <corvane/buffers/Utf8.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/udp/UdpSession.h>

namespace Castwell {

UdpConnect::UdpConnect(const std::string& /*ip*/, int32_t point, bool isBind) {
  auto session = std::make_shared<Corvane::UdpSession>();
  // Dispose waits for a running handler, so `this` outlives every call.
  session->Received().Add([this](const Corvane::IPEndPoint& sender, Corvane::ByteBlock* block,
                                 Corvane::IRequestInfo*) {
    if (block == nullptr) return;
    auto bytes = block->Span();
    std::string text =
        Corvane::Utf8::Decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!m_onReceiveData.Empty()) m_onReceiveData.Invoke(text, sender);
    Lanfind::WriteDebugLog("收到：" + text);
  });
  auto config = std::make_shared<Corvane::CorvaneConfig>();
  if (isBind) Corvane::SetBindIPHost(*config, point);
  session->Setup(config);
  session->Start();
  m_session = std::move(session);
}

UdpConnect::~UdpConnect() {
  Dispose();
}

std::shared_ptr<Corvane::UdpSession> UdpConnect::Session() const {
  std::lock_guard lock(m_mutex);
  return m_session;
}

void UdpConnect::SendData(const std::string& sendData, const Corvane::IPEndPoint& point) {
  auto session = Session();
  if (!session) throw Corvane::ObjectDisposedException("UdpConnect");
  session->Send(point, std::span(reinterpret_cast<const uint8_t*>(sendData.data()), sendData.size()));
}

std::optional<Corvane::IPEndPoint> UdpConnect::LocalEndPoint() const {
  auto session = Session();
  if (!session) return std::nullopt;
  auto monitor = session->Monitor();
  if (!monitor || !monitor->IPHost) return std::nullopt;
  return monitor->EndPoint;
}

void UdpConnect::Dispose() {
  std::shared_ptr<Corvane::UdpSession> session;
  {
    std::lock_guard lock(m_mutex);
    session = std::move(m_session);
  }
  if (!session) return;
  try {
    session->Stop();
    session->Dispose();
  } catch (...) {
    // Releasing must not fail.
  }
}

}  // namespace Castwell
