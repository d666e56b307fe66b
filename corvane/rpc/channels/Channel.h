#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <corvane/core/DisposableObject.h>
#include <corvane/core/Task.h>
#include <corvane/core/TimerService.h>
#include <corvane/rpc/channels/ChannelPackage.h>
#include <corvane/rpc/channels/ChannelStatus.h>

namespace Corvane {

class ActorChannels;

/// A numbered, ordered byte pipe over one CorvaneRpc connection, to the peer or, relayed by the
/// service, to another client (TargetId). One end writes chunks and then completes or cancels;
/// the other reads them in order until the channel ends:
///
///   auto channel = actor->CreateChannel();             // the peer takes it with TrySubscribeChannel
///   for (auto& chunk : chunks) channel->Write(chunk);
///   channel->Complete();
///
///   while (channel->MoveNext()) Use(channel->GetCurrent());
///   if (channel->Status() == ChannelStatus::HoldOn) ...  // the writer paused; MoveNext goes on
///   // otherwise Status() says how it ended (Completed, Cancel, Disposed) or Overtime
///
/// The reading end keeps at most about CacheCapacity bytes queued: past that it asks the writer
/// to pause, and to go on once the reader has taken some; a paused Write waits up to Timeout.
/// The first ended status (Cancel, Completed, Disposed) is final. A channel with no traffic and
/// no reads for 3 × Timeout disposes itself and leaves its connection, telling the peer nothing.
/// A closing connection ends its channels as Disposed at once; queued chunks can still be read.
///
/// Ownership: the connection's actor holds its channels; a channel holds the actor weakly.
/// Threads: one writing thread and one reading thread at a time; every other member may be used
/// from any thread. The actor's receive path delivers the peer's packages.
class Channel final : public DisposableObject, public std::enable_shared_from_this<Channel> {
  struct Passkey {
    explicit Passkey() = default;
  };

 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::chrono::milliseconds kDefaultTimeout{10000};
  static constexpr int32_t kDefaultCacheCapacity = 5 * 1024 * 1024;
  /// What a negative CacheCapacity stores.
  static constexpr int32_t kNegativeCacheCapacity = 1024;
  static constexpr std::chrono::milliseconds kIdleCheckPeriod{1000};
  /// A channel is idle once this many Timeouts pass without a send, a reception or a read.
  static constexpr int kIdleTimeouts = 3;

  /// For the actor, which starts the idle check once the channel is in place.
  Channel(Passkey, std::weak_ptr<ActorChannels> owner, std::optional<std::string> targetId, int32_t id);
  ~Channel() override;

  int32_t ID() const { return m_id; }
  /// The client at the other end when the service relays the channel; none for the peer.
  const std::optional<std::string>& TargetId() const { return m_targetId; }
  ChannelStatus Status() const;
  /// Set once an owner has taken the channel (its creator, or TrySubscribeChannel).
  bool Using() const { return m_using.load(std::memory_order_acquire); }
  /// The number of received packages not read yet.
  int32_t Available() const;
  /// True while there is something to read or the channel has not ended.
  bool CanMoveNext() const;
  bool CanWrite() const;
  /// The message of the last order received from the peer.
  std::optional<std::string> LastOperationMes() const;
  int32_t CacheCapacity() const;
  /// A negative value stores kNegativeCacheCapacity.
  void SetCacheCapacity(int32_t capacity);
  /// The longest wait of a read and of a paused write.
  std::chrono::milliseconds Timeout() const;
  void SetTimeout(std::chrono::milliseconds timeout);

  // ---- writing ----

  /// Sends one chunk (not copied; `data` may be reused once this returns). Waits while the
  /// reader has asked for a pause. CorvaneException "通道已{0}" (Cancel, Completed, Disposed)
  /// when the channel has ended or ends during the wait; TimeoutException "操作超时" when the
  /// pause outlasts Timeout (the channel stays open); the transport's send failure passes on.
  void Write(std::span<const uint8_t> data);
  /// False, instead of an exception, when the channel cannot take the chunk.
  bool TryWrite(std::span<const uint8_t> data) noexcept;
  /// Write on the worker pool, over a copy of `data`.
  Task<void> WriteAsync(std::span<const uint8_t> data);
  Task<bool> TryWriteAsync(std::span<const uint8_t> data);

  // ---- reading (the reading thread) ----

  /// Moves to the next chunk: true with it in GetCurrent; false when an order came instead (see
  /// Status) or nothing came within Timeout (Status Overtime, unless the channel ended; a later
  /// call may still read). Queued chunks are read before an end is reported.
  bool MoveNext();
  /// The chunk of the last successful MoveNext; valid until the next.
  const std::vector<uint8_t>& GetCurrent() const { return m_currentData; }
  /// MoveNext, then the chunk taken out; none when MoveNext gave false.
  std::optional<std::vector<uint8_t>> Read();
  Task<bool> MoveNextAsync();
  Task<std::optional<std::vector<uint8_t>>> ReadAsync();

  // ---- ending ----

  /// Ends the channel as Completed and tells the peer; the send's failure passes on. Does
  /// nothing once the channel has ended.
  void Complete(const std::optional<std::string>& operationMes = std::nullopt);
  /// Ends the channel as Cancel and tells the peer; never fails. Does nothing once ended.
  void Cancel(const std::optional<std::string>& operationMes = std::nullopt) noexcept;
  /// Tells the reader to stop once (its MoveNext gives false with HoldOn) and go on after; this
  /// end's status does not change. Does nothing once ended; the send's failure passes on.
  void HoldOn(const std::optional<std::string>& operationMes = std::nullopt);
  Task<void> CompleteAsync(std::optional<std::string> operationMes = std::nullopt);
  Task<void> CancelAsync(std::optional<std::string> operationMes = std::nullopt);
  Task<void> HoldOnAsync(std::optional<std::string> operationMes = std::nullopt);

  using DisposableObject::Dispose;

 protected:
  /// Drops the queue, leaves the connection and ends the channel as Disposed (unless it had
  /// ended); the peer is not told. Wakes the reader and a paused writer.
  void Dispose(bool disposing) override;

 private:
  friend class ActorChannels;

  static std::shared_ptr<Channel> Make(std::weak_ptr<ActorChannels> owner,
                                       std::optional<std::string> targetId, int32_t id, bool taken);
  void StartIdleCheck();
  void CheckIdle();
  /// A package of the peer, on the receive path: an order with RunNow applies at once (a flow
  /// order only there), everything else is queued behind the data already received.
  void ReceivedData(ChannelPackage package);
  /// The connection closed: Disposed unless ended, the queue kept.
  void EndByClose();
  /// Takes the channel for an owner; false when one has it.
  bool TrySubscribe() { return !m_using.exchange(true, std::memory_order_acq_rel); }

  /// Ends with `status` unless the channel has ended; true when this call ended it.
  bool EndLocked(ChannelStatus status);
  [[noreturn]] void ThrowEnded() const;
  /// The queue's turn between full and free, decided when a package comes or goes; true when the
  /// writer must hear of it.
  bool DecideFlowLocked();
  /// Tells the writer each decided turn, in order, one reporter at a time, until the last report
  /// matches the queue; nothing once the channel has ended.
  void ReportFlow() noexcept;
  /// Empties the queue and leaves the connection's table (only this very channel).
  void Clear() noexcept;
  void SendOrder(ChannelDataType type, const std::optional<std::string>& message);
  void Send(ChannelPackage& package, std::span<const uint8_t> data = {}, bool withData = false);
  ChannelPackage NewPackage(ChannelDataType type, bool runNow) const;
  template <class F>
  auto Later(F work);

  const std::weak_ptr<ActorChannels> m_owner;
  const std::optional<std::string> m_targetId;
  const int32_t m_id;
  std::atomic<bool> m_using{false};

  mutable std::mutex m_mutex;  // guards the fields below, except m_currentData
  // Readers, paused writers and the ends of the channel meet here.
  std::condition_variable m_changed;
  std::deque<ChannelPackage> m_queue;
  int64_t m_queuedBytes = 0;
  int32_t m_cacheCapacity = kDefaultCacheCapacity;
  std::chrono::milliseconds m_timeout = kDefaultTimeout;
  ChannelStatus m_status = ChannelStatus::Default;
  // A reader took a HoldOnOrder after the channel had ended: Status shows HoldOn until its next read.
  bool m_showHoldOn = false;
  bool m_canFree = true;
  bool m_queueFree = true;
  bool m_reportedFree = true;
  bool m_reporting = false;
  std::optional<std::string> m_lastOperationMes;
  Clock::time_point m_lastOperationTime = Clock::now();
  TimerService::Id m_idleTimer = 0;
  bool m_idleCheckStopped = false;

  std::vector<uint8_t> m_currentData;  // the reading thread's
};

}  // namespace Corvane
