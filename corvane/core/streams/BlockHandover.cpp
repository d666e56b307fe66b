#include <corvane/core/streams/BlockHandover.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include <corvane/core/Exceptions.h>
#include <corvane/core/waits/BoundedWait.h>

namespace Corvane {

namespace {

constexpr const char* kTimeoutMessage = "操作超时";
constexpr size_t kMaxReadLength = std::numeric_limits<int32_t>::max();

}  // namespace

bool BlockHandover::Input(std::span<const uint8_t> block) {
  std::unique_lock lock(m_mutex);
  const auto deadline = std::chrono::steady_clock::now() + BoundedWait(m_timeout);
  // One block at a time: a block still in place is another producer's, so wait for it to go.
  if (!m_changed.wait_until(lock, deadline, [&] { return m_disposed || m_state == State::Empty; }))
    return false;
  if (m_disposed) return true;

  const uint64_t id = ++m_lastId;
  m_blockId = id;
  m_block = block;
  m_state = block.empty() ? State::End : State::Block;
  m_changed.notify_all();

  if (m_changed.wait_until(lock, deadline, [&] { return m_blockId != id; })) return true;
  // The caller takes its array back when this returns, so no later read may see it.
  ResetLocked();
  return false;
}

int32_t BlockHandover::Read(std::span<uint8_t> buffer, bool peek) {
  if (buffer.empty()) return 0;
  std::unique_lock lock(m_mutex);
  if (!m_changed.wait_for(lock, BoundedWait(m_timeout),
                          [&] { return m_disposed || m_state != State::Empty; })) {
    throw TimeoutException(kTimeoutMessage);
  }
  // A cut-off input must not look complete, so a disposed hand-over never reads as its end.
  if (m_disposed) throw ObjectDisposedException(m_objectName);
  if (m_state == State::End) {
    ResetLocked();
    return 0;
  }
  const size_t count = std::min({buffer.size(), m_block.size(), kMaxReadLength});
  std::memcpy(buffer.data(), m_block.data(), count);
  if (!peek) {
    m_block = m_block.subspan(count);
    if (m_block.empty()) ResetLocked();
  }
  return static_cast<int32_t>(count);
}

void BlockHandover::Reset() {
  std::lock_guard lock(m_mutex);
  ResetLocked();
}

bool BlockHandover::Dispose() {
  std::lock_guard lock(m_mutex);
  if (m_disposed) return false;
  m_disposed = true;
  ResetLocked();
  return true;
}

void BlockHandover::ResetLocked() {
  m_state = State::Empty;
  m_block = {};
  m_blockId = 0;
  m_changed.notify_all();
}

int32_t BlockHandover::Remaining() const {
  std::lock_guard lock(m_mutex);
  if (m_disposed || m_state != State::Block) return 0;
  return static_cast<int32_t>(std::min(m_block.size(), kMaxReadLength));
}

std::chrono::milliseconds BlockHandover::Timeout() const {
  std::lock_guard lock(m_mutex);
  return m_timeout;
}

void BlockHandover::SetTimeout(std::chrono::milliseconds timeout) {
  std::lock_guard lock(m_mutex);
  m_timeout = timeout;
}

}  // namespace Corvane
