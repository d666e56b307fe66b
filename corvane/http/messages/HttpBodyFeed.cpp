#include <corvane/http/messages/HttpBodyFeed.h>

#include <algorithm>
#include <cstring>

#include <corvane/core/BlockingScope.h>
#include <corvane/core/Exceptions.h>

namespace Corvane::detail {

namespace {
constexpr const char* kBodyFailed = "数据体读取失败。";
constexpr const char* kReadTimedOut = "读取数据体超时。";
}  // namespace

bool HttpBodyFeed::Push(std::span<const uint8_t> bytes) {
  std::unique_lock lock(m_mutex);
  if (m_discarded) return true;
  if (m_failed || m_ended) return false;
  if (m_offset > 0) {
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_offset));
    m_offset = 0;
  }
  m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  m_changed.notify_all();
  if (Buffered() <= kHighWater) return true;
  BlockingScope blocking;
  const bool taken = m_changed.wait_for(lock, m_timeout,
                                        [&] { return m_discarded || m_failed || Buffered() <= kHighWater; });
  if (m_discarded) return true;
  if (!taken || m_failed) {
    m_failed = true;
    m_bytes.clear();
    m_offset = 0;
    m_changed.notify_all();
    return false;
  }
  return true;
}

void HttpBodyFeed::End() {
  std::lock_guard lock(m_mutex);
  if (!m_failed) m_ended = true;
  m_changed.notify_all();
}

void HttpBodyFeed::Fail() {
  std::lock_guard lock(m_mutex);
  if (m_ended && Buffered() == 0) return;
  m_failed = true;
  m_bytes.clear();
  m_offset = 0;
  m_changed.notify_all();
}

void HttpBodyFeed::Discard() {
  std::lock_guard lock(m_mutex);
  m_discarded = true;
  m_bytes.clear();
  m_bytes.shrink_to_fit();
  m_offset = 0;
  m_changed.notify_all();
}

bool HttpBodyFeed::Abandoned() const {
  std::lock_guard lock(m_mutex);
  return m_failed || m_discarded;
}

int32_t HttpBodyFeed::Read(std::span<uint8_t> buffer, bool peek) {
  std::unique_lock lock(m_mutex);
  {
    BlockingScope blocking;
    const bool ready = m_changed.wait_for(
        lock, m_timeout, [&] { return Buffered() > 0 || m_ended || m_failed || m_discarded; });
    if (!ready) {
      m_failed = true;
      m_changed.notify_all();
      throw TimeoutException(kReadTimedOut);
    }
  }
  if (m_failed || m_discarded) throw CorvaneException(kBodyFailed);
  if (Buffered() == 0 || buffer.empty()) return 0;
  const size_t count = std::min(buffer.size(), Buffered());
  std::memcpy(buffer.data(), m_bytes.data() + m_offset, count);
  if (!peek) {
    m_offset += count;
    if (m_offset == m_bytes.size()) {
      m_bytes.clear();
      m_offset = 0;
    }
    m_changed.notify_all();
  }
  return static_cast<int32_t>(count);
}

std::chrono::milliseconds HttpBodyFeed::Timeout() const {
  std::lock_guard lock(m_mutex);
  return m_timeout;
}

void HttpBodyFeed::SetTimeout(std::chrono::milliseconds timeout) {
  std::lock_guard lock(m_mutex);
  m_timeout = timeout;
}

}  // namespace Corvane::detail
