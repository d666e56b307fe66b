#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include <corvane/core/Stream.h>
#include <corvane/sockets/interfaces/IRequestInfo.h>
#include <corvane/sockets/interfaces/ITcpClientBase.h>

namespace Corvane {

class PipelineDataHandlingAdapter;

/// The received byte stream of one connection as a blocking stream, handed to the connection's
/// handler as the request object of PipelineDataHandlingAdapter. The handler reads as long as it
/// wants and returns; whatever it left unread goes to the next handler, in order. Writes go to the
/// connection raw, without framing. Not seekable.
///
/// Threads: one reader (the handler's thread) and the connection's receive path; any thread may
/// write or dispose. Once the handler has returned, or the pipeline is disposed, reads fail with
/// ObjectDisposedException.
class Pipeline : public Stream, public IRequestInfo {
 public:
  /// The connection while it is alive, else null.
  std::shared_ptr<ITcpClientBase> Client() const { return m_client.lock(); }

  /// True while the handler may read.
  bool CanRead() const override;
  bool CanSeek() const override { return false; }
  /// The connection's CanSend.
  bool CanWrite() const override;

  /// Waits up to ReadTimeout for bytes and copies as many as fit; 0 only for an empty buffer.
  /// TimeoutException "操作超时" when none come, ObjectDisposedException once the reading has ended.
  int32_t Read(std::span<uint8_t> buffer) override;
  /// Sends the bytes on the connection as they are; NotConnectedException without a connection.
  void Write(std::span<const uint8_t> buffer) override;
  void Flush() override {}
  /// Bytes received and not yet read.
  int32_t CanReadLen() const;
  std::chrono::milliseconds ReadTimeout() const { return m_readTimeout; }

  /// NotSupportedException: the stream is not seekable.
  int64_t Length() const override;
  int64_t Position() const override;
  void SetPosition(int64_t position) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  void SetLength(int64_t length) override;

  using Stream::Dispose;

 protected:
  /// Ends the reading and releases the receive path.
  void Dispose(bool disposing) override;

 private:
  friend class PipelineDataHandlingAdapter;

  enum class Outcome : uint8_t { Taken, ReaderEnded, TimedOut, Disposed };

  Pipeline(std::weak_ptr<ITcpClientBase> client, std::chrono::milliseconds readTimeout);

  /// Receive path: appends `bytes` to the unread ones and waits until the reader has taken them all
  /// (Taken), or has ended (ReaderEnded: `bytes` comes back with every unread byte, in order), or
  /// ReadTimeout has passed (TimedOut), or the pipeline is disposed.
  Outcome Feed(std::vector<uint8_t>& bytes);
  /// The handler returned: reading ends, the receive path takes the unread bytes back.
  void EndReading();
  /// Whether the reader took any byte.
  bool TookAny() const;
  bool Ended() const;

  size_t UnreadLocked() const { return m_bytes.size() - m_readOffset; }

  const std::weak_ptr<ITcpClientBase> m_client;
  const std::chrono::milliseconds m_readTimeout;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<uint8_t> m_bytes;  // the unread bytes begin at m_readOffset
  size_t m_readOffset = 0;
  bool m_tookAny = false;
  bool m_ended = false;  // the handler returned, or the pipeline was disposed
};

}  // namespace Corvane
