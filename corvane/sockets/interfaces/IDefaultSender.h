#pragma once

#include <cstdint>
#include <span>

#include <corvane/core/Task.h>
#include <corvane/sockets/interfaces/ISenderBase.h>

namespace Corvane {

/// Sends raw bytes, below the adapter; the adapter's own output ends here.
class IDefaultSender : public virtual ISenderBase {
 public:
  /// Writes the bytes before returning (unless a delay sender queues its own copy).
  /// NotConnectedException ("客户端没有连接。") on a connection that is not online.
  virtual void DefaultSend(std::span<const uint8_t> buffer) = 0;
  /// As DefaultSend, on the worker pool. The bytes are copied before this returns; asynchronous
  /// sends keep the order of the calls.
  virtual Task<void> DefaultSendAsync(std::span<const uint8_t> buffer) = 0;
};

}  // namespace Corvane
