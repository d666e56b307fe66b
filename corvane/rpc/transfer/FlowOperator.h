#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <stop_token>

#include <corvane/buffers/packages/Metadata.h>
#include <corvane/core/results/Result.h>

namespace Corvane {

/// The caller's handle of one transfer: what it asks for (Metadata, MaxSpeed, Timeout, Token)
/// and how the transfer goes (Length, CompletedLength, Progress, Speed, Result). The caller
/// creates it, hands it to a transfer and polls it; Result stays Default until the transfer ends.
///
/// Threads: the transfer's thread updates the counters while any thread reads them; every member
/// may be used from any thread. A reader may see the numbers one chunk behind. Speed() is meant for
/// one periodic caller.
class FlowOperator {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{10000};
  static constexpr int32_t kUnlimitedSpeed = std::numeric_limits<int32_t>::max();

  FlowOperator() = default;
  virtual ~FlowOperator() = default;
  FlowOperator(const FlowOperator&) = delete;
  FlowOperator& operator=(const FlowOperator&) = delete;

  /// Bytes transferred so far, a resumed prefix included.
  int64_t CompletedLength() const { return m_completedLength.load(std::memory_order_relaxed); }
  /// CompletedLength / Length, from 0 to 1; 0 while Length is 0 or less.
  float Progress() const { return m_progress.load(std::memory_order_relaxed); }
  /// The total bytes of the transfer, set by the engine once it knows the size.
  int64_t Length() const { return m_length.load(std::memory_order_relaxed); }
  void SetLength(int64_t length);
  /// Bounds the size of each chunk the sending side reads to MaxSpeed / 10 bytes; nothing paces
  /// the transfer in time.
  int32_t MaxSpeed() const { return m_maxSpeed.load(std::memory_order_relaxed); }
  void SetMaxSpeed(int32_t maxSpeed) { m_maxSpeed.store(maxSpeed, std::memory_order_relaxed); }
  /// Bounds each wait of the transfer on the side that owns the operator.
  std::chrono::milliseconds Timeout() const;
  void SetTimeout(std::chrono::milliseconds timeout);
  /// Cancels the transfer when stopped; none by default.
  std::stop_token Token() const;
  void SetToken(std::stop_token token);
  /// Key-value pairs sent with the request; none by default.
  std::optional<Corvane::Metadata> Metadata() const;
  void SetMetadata(std::optional<Corvane::Metadata> metadata);

  /// Default while the transfer runs, its outcome once it has ended.
  Corvane::Result Result() const;
  /// Stores `result` and returns it.
  Corvane::Result SetResult(Corvane::Result result);
  /// True once Result is no longer Default.
  bool IsEnd() const;

  /// Counts `flow` more bytes as transferred and recomputes Progress.
  virtual void AddFlow(int32_t flow);
  /// The bytes counted since the previous call.
  int64_t Speed();

 protected:
  void SetCompletedLength(int64_t length);

 private:
  void UpdateProgress(int64_t completed, int64_t length);

  std::atomic<int64_t> m_completedLength{0};
  std::atomic<float> m_progress{0};
  std::atomic<int64_t> m_speedTemp{0};
  std::atomic<int64_t> m_length{0};
  std::atomic<int32_t> m_maxSpeed{kUnlimitedSpeed};
  mutable std::mutex m_mutex;  // guards the fields below
  std::chrono::milliseconds m_timeout = kDefaultTimeout;
  std::stop_token m_token;
  std::optional<Corvane::Metadata> m_metadata;
  Corvane::Result m_result;
};

/// The operator of a stream send.
class StreamOperator : public FlowOperator {};

}  // namespace Corvane
