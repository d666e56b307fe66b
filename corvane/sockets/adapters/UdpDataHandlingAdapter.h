#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/sockets/adapters/AdapterOwner.h>
#include <corvane/sockets/adapters/IUdpAdapterOwner.h>
#include <corvane/sockets/adapters/UdpEndPoint.h>
#include <corvane/sockets/interfaces/IRequestInfo.h>

namespace Corvane {

/// Stands between a UDP session and its user: given each received datagram, it decides which
/// messages come out; given a message, which datagrams go out. The session sets the callbacks and
/// MaxPackageSize, then calls OnLoaded. An absent endpoint stands for "no endpoint" (an adapter
/// driven without a network).
///
/// Threads: ReceivedInput may run on several receive threads at once and sends on any thread;
/// subclasses keep their state safe for that. Callbacks are set before the adapter is installed.
/// The adapter points back at its session weakly.
class UdpDataHandlingAdapter {
 public:
  using EndPoint = std::optional<UdpEndPoint>;
  /// Receives one message from `remote`; the block (or the request object) may be null and lives
  /// only during the call.
  using ReceivedHandler =
      std::function<void(const EndPoint& remote, ByteBlock* block, IRequestInfo* request)>;
  /// Sends one datagram; the bytes live only during the call.
  using SendHandler = std::function<void(const EndPoint& endPoint, std::span<const uint8_t> datagram)>;
  /// A message given as consecutive byte segments.
  using TransferBytes = std::span<const std::span<const uint8_t>>;

  static constexpr int32_t kDefaultMaxPackageSize = 1024 * 1024;

  UdpDataHandlingAdapter() = default;
  UdpDataHandlingAdapter(const UdpDataHandlingAdapter&) = delete;
  UdpDataHandlingAdapter& operator=(const UdpDataHandlingAdapter&) = delete;
  virtual ~UdpDataHandlingAdapter() = default;

  /// Binds the adapter to its session, once for life: a second call throws
  /// InvalidOperationException "此适配器已被其他终端使用，请重新创建对象。".
  void OnLoaded(std::weak_ptr<IUdpAdapterOwner> owner) { m_owner.Bind(std::move(owner)); }
  /// True once OnLoaded has bound the adapter.
  bool IsLoaded() const { return m_owner.IsBound(); }
  /// The session while it is alive, else null.
  std::shared_ptr<IUdpAdapterOwner> Owner() const { return m_owner.Get(); }

  virtual bool CanSendRequestInfo() const = 0;
  virtual bool CanSplicingSend() const = 0;

  /// Entry of the receive side. Never throws: a failure becomes OnError(message, reset, log).
  void ReceivedInput(const EndPoint& remote, ByteBlock& block);
  /// Frames or fragments a message and emits its datagrams; failures reach the caller.
  void SendInput(const EndPoint& endPoint, std::span<const uint8_t> bytes) { PreviewSend(endPoint, bytes); }
  void SendInput(IRequestInfo& request) { PreviewSend(request); }
  void SendInput(const EndPoint& endPoint, TransferBytes transferBytes) {
    PreviewSend(endPoint, transferBytes);
  }

  /// Resets when `reset`; logs `error` at level Error through the session's logger when `log`.
  virtual void OnError(const std::string& error, bool reset, bool log);
  virtual void Reset() = 0;

  /// The longest message (default 1 MiB).
  int32_t MaxPackageSize() const { return m_maxPackageSize.load(std::memory_order_relaxed); }
  void SetMaxPackageSize(int32_t value) { m_maxPackageSize.store(value, std::memory_order_relaxed); }

  const ReceivedHandler& ReceivedCallBack() const { return m_receivedCallBack; }
  void SetReceivedCallBack(ReceivedHandler callBack) { m_receivedCallBack = std::move(callBack); }
  const SendHandler& SendCallBack() const { return m_sendCallBack; }
  void SetSendCallBack(SendHandler callBack) { m_sendCallBack = std::move(callBack); }

 protected:
  virtual void PreviewReceived(const EndPoint& remote, ByteBlock& block) = 0;
  virtual void PreviewSend(IRequestInfo& request) = 0;
  virtual void PreviewSend(const EndPoint& endPoint, std::span<const uint8_t> bytes) = 0;
  virtual void PreviewSend(const EndPoint& endPoint, TransferBytes transferBytes) = 0;

  void GoReceived(const EndPoint& remote, ByteBlock* block, IRequestInfo* request);
  /// ArgumentNullException when there is no send callback.
  void GoSend(const EndPoint& endPoint, std::span<const uint8_t> datagram);
  /// The segments joined into one pooled block; OverlengthException when they add up to more than
  /// MaxPackageSize.
  std::unique_ptr<ByteBlock> Join(TransferBytes transferBytes) const;
  void LogError(const std::string& message) const { m_owner.LogError(this, message); }

 private:
  detail::AdapterOwner<IUdpAdapterOwner> m_owner;
  std::atomic<int32_t> m_maxPackageSize{kDefaultMaxPackageSize};
  ReceivedHandler m_receivedCallBack;
  SendHandler m_sendCallBack;
};

}  // namespace Corvane
