#pragma once

#include <corvane/sockets/adapters/DataHandlingAdapter.h>

namespace Corvane {

/// The pass-through adapter, the default of a connection: every received buffer is one packet (the
/// received block itself, no request object), and every send goes out unchanged. Segment lists and
/// request objects are refused with NotSupportedException; the connection joins segments itself.
class NormalDataHandlingAdapter : public DataHandlingAdapter {
 public:
  bool CanSplicingSend() const override { return false; }
  bool CanSendRequestInfo() const override { return false; }

 protected:
  void PreviewReceived(ByteBlock& block) override { GoReceived(&block, nullptr); }
  void PreviewSend(std::span<const uint8_t> bytes) override { GoSend(bytes); }
  void PreviewSend(IRequestInfo& request) override;
  void PreviewSend(TransferBytes transferBytes) override;
};

}  // namespace Corvane
