#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace Corvane::detail {

/// The hand-over of a body that is still arriving: the receive path pushes pieces, one handler
/// reads them. The pieces are copied, so nothing points into a receive block once Push returns,
/// and at most about kHighWater bytes wait at a time, so the receive path goes at the reader's
/// pace. Shared by the message and its adapter; the message's destructor only marks it discarded,
/// after which the rest of the body is dropped without waiting.
/// Threads: one producer and one consumer at a time; every member is safe from any thread.
class HttpBodyFeed {
 public:
  static constexpr size_t kHighWater = size_t{256} * 1024;

  explicit HttpBodyFeed(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

  /// Copies the bytes in and waits until the reader has taken enough of them. False when the body
  /// failed meanwhile or no reader took anything within the time-out, which fails the body; true at
  /// once when the body was discarded.
  bool Push(std::span<const uint8_t> bytes);
  /// Marks the end of the body; the reader then gets 0 for good.
  void End();
  /// Fails the body: the reader's next read throws, and later pushes are dropped.
  void Fail();
  /// Nobody will read any more; pushes are dropped from now on.
  void Discard();
  /// True when further pushes would be dropped (failed or discarded).
  bool Abandoned() const;

  /// Copies what is there, waiting up to the time-out for something; 0 at the end. Throws
  /// TimeoutException (which fails the body) or CorvaneException when the body failed.
  int32_t Read(std::span<uint8_t> buffer, bool peek);
  std::chrono::milliseconds Timeout() const;
  void SetTimeout(std::chrono::milliseconds timeout);

 private:
  size_t Buffered() const { return m_bytes.size() - m_offset; }

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<uint8_t> m_bytes;
  size_t m_offset = 0;
  std::chrono::milliseconds m_timeout;
  bool m_ended = false;
  bool m_failed = false;
  bool m_discarded = false;
};

}  // namespace Corvane::detail
