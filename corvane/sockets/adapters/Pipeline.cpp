#include <corvane/sockets/adapters/Pipeline.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include <corvane/core/BlockingScope.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/waits/BoundedWait.h>
#include <corvane/sockets/NotConnectedException.h>

namespace Corvane {

namespace {

constexpr const char* kTimeoutText = "操作超时";
constexpr size_t kMaxReadLength = std::numeric_limits<int32_t>::max();

[[noreturn]] void NotSeekable(const char* operation) {
  throw NotSupportedException(operation);
}

}  // namespace

Pipeline::Pipeline(std::weak_ptr<ITcpClientBase> client, std::chrono::milliseconds readTimeout)
    : m_client(std::move(client)), m_readTimeout(BoundedWait(readTimeout)) {}

bool Pipeline::CanRead() const {
  std::lock_guard lock(m_mutex);
  return !m_ended;
}

bool Pipeline::CanWrite() const {
  auto client = Client();
  return client && client->CanSend();
}

int32_t Pipeline::Read(std::span<uint8_t> buffer) {
  if (buffer.empty()) return 0;
  std::unique_lock lock(m_mutex);
  if (!m_changed.wait_for(lock, m_readTimeout, [&] { return m_ended || UnreadLocked() > 0; })) {
    throw TimeoutException(kTimeoutText);
  }
  if (m_ended) throw ObjectDisposedException("Pipeline");
  const size_t count = std::min({buffer.size(), UnreadLocked(), kMaxReadLength});
  std::memcpy(buffer.data(), m_bytes.data() + m_readOffset, count);
  m_readOffset += count;
  m_tookAny = true;
  if (UnreadLocked() == 0) m_changed.notify_all();
  return static_cast<int32_t>(count);
}

void Pipeline::Write(std::span<const uint8_t> buffer) {
  auto client = Client();
  if (!client) throw NotConnectedException();
  client->DefaultSend(buffer);
}

int32_t Pipeline::CanReadLen() const {
  std::lock_guard lock(m_mutex);
  return static_cast<int32_t>(std::min(UnreadLocked(), kMaxReadLength));
}

int64_t Pipeline::Length() const {
  NotSeekable("Length");
}
int64_t Pipeline::Position() const {
  NotSeekable("Position");
}
void Pipeline::SetPosition(int64_t) {
  NotSeekable("Position");
}
int64_t Pipeline::Seek(int64_t, SeekOrigin) {
  NotSeekable("Seek");
}
void Pipeline::SetLength(int64_t) {
  NotSeekable("SetLength");
}

void Pipeline::Dispose(bool disposing) {
  {
    std::lock_guard lock(m_mutex);
    if (DisposedValue()) return;
    m_ended = true;
    m_bytes.clear();
    m_readOffset = 0;
    Stream::Dispose(disposing);
  }
  m_changed.notify_all();
}

Pipeline::Outcome Pipeline::Feed(std::vector<uint8_t>& bytes) {
  std::unique_lock lock(m_mutex);
  if (DisposedValue()) return Outcome::Disposed;
  m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_readOffset));
  m_readOffset = 0;
  m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  bytes.clear();
  m_changed.notify_all();
  bool settled;
  {
    BlockingScope waiting;
    settled = m_changed.wait_for(lock, m_readTimeout, [&] { return m_ended || UnreadLocked() == 0; });
  }
  if (DisposedValue()) return Outcome::Disposed;
  if (m_ended) {
    bytes.assign(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_readOffset), m_bytes.end());
    m_bytes.clear();
    m_readOffset = 0;
    return Outcome::ReaderEnded;
  }
  return settled ? Outcome::Taken : Outcome::TimedOut;
}

void Pipeline::EndReading() {
  {
    std::lock_guard lock(m_mutex);
    m_ended = true;
  }
  m_changed.notify_all();
}

bool Pipeline::TookAny() const {
  std::lock_guard lock(m_mutex);
  return m_tookAny;
}

bool Pipeline::Ended() const {
  std::lock_guard lock(m_mutex);
  return m_ended;
}

}  // namespace Corvane
