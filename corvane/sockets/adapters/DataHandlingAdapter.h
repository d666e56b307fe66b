#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/core/DisposableObject.h>
#include <corvane/sockets/adapters/AdapterOwner.h>
#include <corvane/sockets/interfaces/IRequestInfo.h>
#include <corvane/sockets/interfaces/ITcpClientBase.h>

namespace Corvane {

/// Turns the byte stream of one TCP connection into messages and frames outgoing messages. The
/// connection installs a new adapter at every connect: it sets the limits and both callbacks, then
/// calls OnLoaded; from then on it feeds every received buffer to ReceivedInput and frames its sends
/// through SendInput.
///
/// Threads: the receive side (ReceivedInput, Reset and the partial-message state) runs only on the
/// connection's receive path, one buffer at a time. The send side may be entered from any number of
/// threads at once; it keeps no state between calls. Limits and flags may be changed from any
/// thread; callbacks are set before the adapter is installed.
///
/// Ownership: the adapter points back at its connection weakly. It may be replaced or disposed from
/// inside its own receive callback or from another thread; Dispose only raises a flag, on which the
/// cutting loop stops before its next message.
class DataHandlingAdapter : public DisposableObject {
 public:
  using Clock = std::chrono::steady_clock;
  /// Receives one packet: a block, a request object, or both; either may be null. The block lives
  /// only during the call.
  using ReceivedHandler = std::function<void(ByteBlock* block, IRequestInfo* request)>;
  /// The connection's raw send: writes all of the bytes, or throws. The bytes live only during the
  /// call.
  using SendHandler = std::function<void(std::span<const uint8_t> bytes)>;
  /// A message given as consecutive byte segments.
  using TransferBytes = std::span<const std::span<const uint8_t>>;

  static constexpr int32_t kDefaultMaxPackageSize = 10 * 1024 * 1024;
  static constexpr std::chrono::milliseconds kDefaultCacheTimeout{1000};

  /// Binds the adapter to its connection, once for life: a second call throws
  /// InvalidOperationException "此适配器已被其他终端使用，请重新创建对象。".
  virtual void OnLoaded(std::weak_ptr<ITcpClientBase> client);
  /// The connection while it is alive; null before OnLoaded and after the connection is gone.
  std::shared_ptr<ITcpClientBase> Client() const { return m_owner.Get(); }

  /// True when the adapter frames a segment list as one message itself.
  virtual bool CanSplicingSend() const = 0;
  /// True when the adapter can frame a request object.
  virtual bool CanSendRequestInfo() const = 0;

  /// Entry of the receive side. Never throws: a failure becomes OnError(message, reset, log). The
  /// block belongs to the caller, which may release it as soon as the call returns. Nothing happens
  /// once the adapter is disposed.
  void ReceivedInput(ByteBlock& block);
  /// Frames a message and hands it to the send callback; failures reach the caller.
  void SendInput(std::span<const uint8_t> bytes) { PreviewSend(bytes); }
  void SendInput(IRequestInfo& request) { PreviewSend(request); }
  void SendInput(TransferBytes transferBytes) { PreviewSend(transferBytes); }

  /// Resets when `reset`; logs `error` at level Error through the connection's logger when `log`.
  virtual void OnError(const std::string& error, bool reset, bool log);
  /// Drops the partial receive state and restarts the cache clock.
  virtual void Reset();

  /// Whether every further piece of a partial message restarts the cache clock (default true).
  /// The clock always starts when a partial message begins.
  bool UpdateCacheTimeWhenRev() const { return m_updateCacheTimeWhenRev.load(std::memory_order_relaxed); }
  void SetUpdateCacheTimeWhenRev(bool value) {
    m_updateCacheTimeWhenRev.store(value, std::memory_order_relaxed);
  }
  /// How long a partial message may wait for its next piece (default 1 s).
  std::chrono::milliseconds CacheTimeout() const {
    return std::chrono::milliseconds(m_cacheTimeoutMs.load(std::memory_order_relaxed));
  }
  void SetCacheTimeout(std::chrono::milliseconds value) {
    m_cacheTimeoutMs.store(value.count(), std::memory_order_relaxed);
  }
  /// Whether a partial message older than CacheTimeout is dropped (default true).
  bool CacheTimeoutEnable() const { return m_cacheTimeoutEnable.load(std::memory_order_relaxed); }
  void SetCacheTimeoutEnable(bool value) { m_cacheTimeoutEnable.store(value, std::memory_order_relaxed); }
  /// The longest message body (default 10 MiB).
  int32_t MaxPackageSize() const { return m_maxPackageSize.load(std::memory_order_relaxed); }
  void SetMaxPackageSize(int32_t value) { m_maxPackageSize.store(value, std::memory_order_relaxed); }
  /// When the cache clock last started; absent until the first reset or partial message. Receive
  /// path only.
  std::optional<Clock::time_point> LastCacheTime() const { return m_lastCacheTime; }
  void SetLastCacheTime(std::optional<Clock::time_point> value) { m_lastCacheTime = value; }

  const ReceivedHandler& ReceivedCallBack() const { return m_receivedCallBack; }
  void SetReceivedCallBack(ReceivedHandler callBack) { m_receivedCallBack = std::move(callBack); }
  const SendHandler& SendCallBack() const { return m_sendCallBack; }
  void SetSendCallBack(SendHandler callBack) { m_sendCallBack = std::move(callBack); }

 protected:
  virtual void PreviewReceived(ByteBlock& block) = 0;
  virtual void PreviewSend(std::span<const uint8_t> bytes) = 0;
  virtual void PreviewSend(IRequestInfo& request) = 0;
  virtual void PreviewSend(TransferBytes transferBytes) = 0;

  /// Hands a packet to the receive callback; its failures reach the caller.
  void GoReceived(ByteBlock* block, IRequestInfo* request);
  /// Hands a finished message to the receive callback. A failure of the connection's handler is
  /// logged and swallowed, so that a cutting adapter goes on with the next message.
  void DeliverPacket(ByteBlock* block, IRequestInfo* request);
  /// Hands framed bytes to the send callback; ArgumentNullException when there is none.
  void GoSend(std::span<const uint8_t> bytes);

  /// At the start of a receive: resets when the cache time-out is enabled and the clock is older
  /// than CacheTimeout (or never started).
  void ResetWhenCacheExpired();
  /// Starts the cache clock for a partial message that begins now, or refreshes it for a further
  /// piece of one when UpdateCacheTimeWhenRev.
  void TouchCache(bool newMessage);

 private:
  detail::AdapterOwner<ITcpClientBase> m_owner;
  std::optional<Clock::time_point> m_lastCacheTime;
  std::atomic<bool> m_updateCacheTimeWhenRev{true};
  std::atomic<int64_t> m_cacheTimeoutMs{kDefaultCacheTimeout.count()};
  std::atomic<bool> m_cacheTimeoutEnable{true};
  std::atomic<int32_t> m_maxPackageSize{kDefaultMaxPackageSize};
  ReceivedHandler m_receivedCallBack;
  SendHandler m_sendCallBack;
};

}  // namespace Corvane
