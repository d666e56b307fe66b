#pragma once

#include <cstdint>
#include <span>

#include <corvane/core/Task.h>
#include <corvane/sockets/interfaces/ISenderBase.h>

namespace Corvane {

/// Sends messages framed by the sender's data-handling adapter. Any thread may send; the frames
/// of concurrent senders never interleave.
class ISender : public virtual ISenderBase {
 public:
  /// Frames the bytes as one message and sends it before returning (the caller may reuse the
  /// buffer then). Throws the adapter's and the socket's failures.
  virtual void Send(std::span<const uint8_t> buffer) = 0;
  /// As Send, on the worker pool. The bytes are copied before this returns; the asynchronous sends
  /// of one sender go out in the order of the calls.
  virtual Task<void> SendAsync(std::span<const uint8_t> buffer) = 0;
};

}  // namespace Corvane
