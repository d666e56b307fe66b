#pragma once
// The stream of a connection that its owner reads itself (ReceiveType None; internal to the socket
// layer).

#include <functional>
#include <memory>
#include <mutex>
#include <span>

#include <corvane/core/Stream.h>

namespace Corvane::detail {

class TcpConnection;

/// Reads the connection's bytes (decrypted when it runs TLS) on the caller's thread and writes
/// through the owner's raw write, so that its bytes keep their order with the owner's sends. Not
/// seekable. One thread may read while others write. Disposing it lets go of the connection
/// without ending it; the connection's break disposes it and wakes a blocked read, which then
/// returns 0.
class ConnectionStream final : public Stream {
 public:
  using Writer = std::function<void(std::span<const uint8_t>)>;

  ConnectionStream(std::shared_ptr<TcpConnection> connection, Writer write);

  bool CanRead() const override { return !DisposedValue(); }
  bool CanSeek() const override { return false; }
  bool CanWrite() const override { return !DisposedValue(); }
  /// Not seekable: NotSupportedException.
  int64_t Length() const override;
  int64_t Position() const override;
  void SetPosition(int64_t position) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  void SetLength(int64_t length) override;

  /// Waits for at least one byte; 0 once the peer has ended the stream.
  int32_t Read(std::span<uint8_t> buffer) override;
  void Write(std::span<const uint8_t> buffer) override;

 protected:
  void Dispose(bool disposing) override;

 private:
  std::shared_ptr<TcpConnection> Pin() const;

  mutable std::mutex m_mutex;
  std::shared_ptr<TcpConnection> m_connection;
  Writer m_write;
};

}  // namespace Corvane::detail
