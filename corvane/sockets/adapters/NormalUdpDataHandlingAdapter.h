#pragma once

#include <corvane/sockets/adapters/UdpDataHandlingAdapter.h>

namespace Corvane {

/// The pass-through UDP adapter, the default of a session: one datagram is one message, both ways.
/// A segment list is joined into one datagram (OverlengthException above MaxPackageSize); a single
/// buffer goes out unchecked. Request objects are refused with NotSupportedException. Stateless.
class NormalUdpDataHandlingAdapter : public UdpDataHandlingAdapter {
 public:
  bool CanSendRequestInfo() const override { return false; }
  bool CanSplicingSend() const override { return true; }
  void Reset() override {}

 protected:
  void PreviewReceived(const EndPoint& remote, ByteBlock& block) override {
    GoReceived(remote, &block, nullptr);
  }
  void PreviewSend(IRequestInfo& request) override;
  void PreviewSend(const EndPoint& endPoint, std::span<const uint8_t> bytes) override {
    GoSend(endPoint, bytes);
  }
  void PreviewSend(const EndPoint& endPoint, TransferBytes transferBytes) override;
};

}  // namespace Corvane
