#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>

#include <corvane/buffers/QueueDataBytes.h>
#include <corvane/core/DisposableObject.h>

namespace Corvane {

/// Gathers the small sends of one connection and writes them through the connection's raw send in
/// pieces of up to DelayLength bytes, on a pool thread, in the order they were queued. The
/// connection makes one at connect when it is configured with a delay-sender option, queues every
/// send below 65536 bytes with Send and writes larger ones with SendDirect, so that bytes leave in
/// call order (over TLS too, since the raw send encrypts); it calls Flush before a local close or
/// shutdown and disposes the sender when it breaks.
///
/// Failures: a write error goes to the error callback; from then on the sender writes nothing more
/// and drops what is queued, since the stream has a hole. A full queue makes Send wait up to 30 s
/// for room and then queues the item anyway.
///
/// Threads: every operation may be called from any thread. At most one write runs at a time.
/// Dispose discards queued bytes, wakes every waiter and stops a running drain at its next write;
/// that drain may still finish its current write, so the raw send keeps alive what it uses.
class DelaySender : public DisposableObject {
 public:
  /// Writes all of the bytes, or throws; the bytes live only during the call.
  using RawSend = std::function<void(std::span<const uint8_t>)>;
  using ErrorCallback = std::function<void(std::exception_ptr)>;

  static constexpr int64_t kDefaultQueueLength = int64_t{10} * 1024 * 1024;
  static constexpr int32_t kDefaultDelayLength = 512 * 1024;
  static constexpr std::chrono::milliseconds kDefaultFlushTimeout{5000};

  /// `queueLength` bounds the bytes queued; `onError` may be empty.
  DelaySender(RawSend rawSend, int64_t queueLength = kDefaultQueueLength, ErrorCallback onError = {});
  ~DelaySender() override;

  using DisposableObject::Dispose;

  /// Queues the item and starts a drain when none runs. Dropped once the sender is disposed or a
  /// write has failed.
  void Send(QueueDataBytes item);
  /// Writes `bytes` on the caller's thread once every byte queued before the call has been written.
  /// Throws what the write throws; after an earlier failure rethrows that one, and
  /// ObjectDisposedException once disposed.
  void SendDirect(std::span<const uint8_t> bytes);
  /// Waits until everything queued has been written, at most `timeout`. False when bytes are left,
  /// a write failed or the sender was disposed.
  bool Flush(std::chrono::milliseconds timeout = kDefaultFlushTimeout);

  /// True while a drain or a direct write runs.
  bool Sending() const;
  /// True once a write has failed.
  bool Failed() const;
  /// The size of the gathering buffer (default 524288); values below 1 count as 1.
  int32_t DelayLength() const;
  void SetDelayLength(int32_t value);

 protected:
  void Dispose(bool disposing) override;

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

}  // namespace Corvane
