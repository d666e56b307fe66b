#pragma once

#include <chrono>
#include <memory>

#include <corvane/core/container/IContainer.h>
#include <corvane/core/logging/ILog.h>
#include <corvane/sockets/Event.h>
#include <corvane/sockets/config/Protocol.h>

namespace Corvane {

class ByteBlock;
class IRequestInfo;

/// A connection or session that receives: its receive hooks, protocol tag and activity times.
/// Implementations are also property bags (DependencyObject): reach the bag with
/// dynamic_cast<IDependencyObject*>. Safe to use from any thread.
class IClient {
 public:
  /// Sees every received buffer before the adapter. When any function is attached, the last one's
  /// false drops the buffer.
  using RawBufferHook = Event<bool(ByteBlock& byteBlock)>;
  /// Sees every message after the adapter (block or request may be null). The last function's
  /// false drops the message.
  using ReceivedDataHook = Event<bool(ByteBlock* byteBlock, IRequestInfo* requestInfo)>;

  virtual ~IClient() = default;

  virtual RawBufferHook& OnHandleRawBuffer() = 0;
  virtual ReceivedDataHook& OnHandleReceivedData() = 0;
  /// Null before set-up.
  virtual std::shared_ptr<ILog> Logger() const = 0;
  /// The protocol the connection speaks now; upper layers switch it.
  virtual Corvane::Protocol Protocol() const = 0;
  virtual void SetProtocol(Corvane::Protocol protocol) = 0;
  /// The configuration's container; null before set-up.
  virtual std::shared_ptr<IContainer> Container() const = 0;
  /// When the last buffer arrived (set at connect too).
  virtual std::chrono::steady_clock::time_point LastReceivedTime() const = 0;
  /// When the last raw send went out (set at connect too).
  virtual std::chrono::steady_clock::time_point LastSendTime() const = 0;
  /// Ends the connection and its activity; may be called twice, from any thread, also from inside
  /// one of its own handlers.
  virtual void Dispose() = 0;
};

}  // namespace Corvane
