#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <corvane/http/websocket/WSDataFrame.h>
#include <corvane/sockets/adapters/DataHandlingAdapter.h>

namespace Corvane {

/// The frame reader of a connection that has switched to WebSocket. Every frame is handed up as a
/// WSDataFrame request object (no block) as soon as its last byte arrives, unmasked, in order, on
/// its own: fragments are not joined, control frames are not answered, and masking, opcode and the
/// reserved bits are not checked (handlers see single frames).
///
/// A frame that announces more than MaxPackageSize is refused before anything is allocated: the
/// failure is logged and the connection closed, since the stream cannot be resynchronised. A
/// handler's exception is logged and reading goes on with the next frame. When a handler closes
/// the connection or replaces the adapter, the rest of the buffer is not read.
///
/// Sends pass through unchanged: the send operations build whole frames themselves. Request
/// objects and segment lists are refused with NotImplementedException.
/// Threads: the receive side runs on the connection's receive path only.
class WebSocketDataHandlingAdapter : public DataHandlingAdapter {
 public:
  bool CanSplicingSend() const override { return false; }
  bool CanSendRequestInfo() const override { return false; }
  /// Drops a partial header and the pending frame.
  void Reset() override;
  void OnError(const std::string& error, bool reset, bool log) override;

 protected:
  void PreviewReceived(ByteBlock& block) override;
  void PreviewSend(std::span<const uint8_t> bytes) override { GoSend(bytes); }
  void PreviewSend(IRequestInfo& request) override;
  void PreviewSend(TransferBytes transferBytes) override;

 private:
  // Each returns the count of bytes of `data` it took.
  size_t TakeHeader(std::span<const uint8_t> data);
  size_t TakePayload(std::span<const uint8_t> data);
  size_t HeaderLength() const;
  void BeginFrame();
  void Deliver();
  bool Replaced() const;

  std::array<uint8_t, 14> m_header{};
  size_t m_headerCount = 0;
  std::shared_ptr<WSDataFrame> m_pending;  // header read, payload still arriving
  int64_t m_missing = 0;
  bool m_broken = false;  // after a framing error nothing more is read
};

}  // namespace Corvane
