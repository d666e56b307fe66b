#include <corvane/sockets/internal/ConnectionStream.h>

#include <algorithm>
#include <limits>

#include <corvane/core/Exceptions.h>
#include <corvane/sockets/internal/TcpConnection.h>

namespace Corvane::detail {

namespace {

constexpr const char* kDisposedText = "无法访问已释放的流。";

[[noreturn]] void ThrowNotSeekable() {
  throw NotSupportedException("网络流不支持查找。");
}

}  // namespace

ConnectionStream::ConnectionStream(std::shared_ptr<TcpConnection> connection, Writer write)
    : m_connection(std::move(connection)), m_write(std::move(write)) {}

int64_t ConnectionStream::Length() const {
  ThrowNotSeekable();
}

int64_t ConnectionStream::Position() const {
  ThrowNotSeekable();
}

void ConnectionStream::SetPosition(int64_t) {
  ThrowNotSeekable();
}

int64_t ConnectionStream::Seek(int64_t, SeekOrigin) {
  ThrowNotSeekable();
}

void ConnectionStream::SetLength(int64_t) {
  ThrowNotSeekable();
}

std::shared_ptr<TcpConnection> ConnectionStream::Pin() const {
  std::lock_guard lock(m_mutex);
  if (!m_connection) throw ObjectDisposedException(kDisposedText);
  return m_connection;
}

int32_t ConnectionStream::Read(std::span<uint8_t> buffer) {
  auto connection = Pin();
  // The count must fit the result.
  buffer = buffer.first(std::min<size_t>(buffer.size(), std::numeric_limits<int32_t>::max()));
  return static_cast<int32_t>(connection->Read(buffer));
}

void ConnectionStream::Write(std::span<const uint8_t> buffer) {
  Pin();
  m_write(buffer);
}

void ConnectionStream::Dispose(bool disposing) {
  {
    std::lock_guard lock(m_mutex);
    m_connection.reset();
  }
  Stream::Dispose(disposing);
}

}  // namespace Corvane::detail
