#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include <corvane/core/Stream.h>
#include <corvane/core/Task.h>
#include <corvane/core/files/FileStorageHold.h>

namespace Corvane {

/// A seekable stream with its own position over a shared storage; the pool hands out write-mode
/// ones, which cannot read. Disposing it (once, or destroying it) gives its reference back.
/// Operations after disposal throw ObjectDisposedException. Not thread-safe: one user at a time.
class FileStorageStream final : public Stream {
 public:
  /// Takes over one reference that the caller holds on `fileStorage`; ArgumentNullException
  /// "fileStorage" when it is null.
  explicit FileStorageStream(std::shared_ptr<FileStorage> fileStorage) : m_hold(std::move(fileStorage)) {}
  FileStorageStream(std::shared_ptr<FileStorage> fileStorage, detail::PoolCountedView counted)
      : m_hold(std::move(fileStorage), counted) {}
  using Stream::Dispose;

  const std::shared_ptr<FileStorage>& GetFileStorage() const noexcept { return m_hold.Storage(); }

  bool CanRead() const override;
  bool CanSeek() const override { return !m_hold.Released(); }
  bool CanWrite() const override;
  int64_t Length() const override;
  int64_t Position() const override { return m_position; }
  /// Refuses a negative position.
  void SetPosition(int64_t position) override;

  /// Throws NotSupportedException "该流不允许读取。" over a write-mode storage.
  int32_t Read(std::span<uint8_t> buffer) override;
  using Stream::Write;
  void Write(std::span<const uint8_t> buffer) override;
  /// Begin, Current or End; returns the new position. A position before the start is refused.
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  void SetLength(int64_t length) override;
  void Flush() override;

  /// Seek and SetLength on the worker pool; the stream must outlive the task. A disposed stream,
  /// a position before the start (for Begin and Current) and a length SetLength refuses are
  /// refused at the call.
  Task<int64_t> SeekAsync(int64_t offset, SeekOrigin origin);
  Task<void> SetLengthAsync(int64_t length);

 protected:
  void Dispose(bool disposing) override;

 private:
  FileStorageHold m_hold;
  int64_t m_position = 0;
};

}  // namespace Corvane
