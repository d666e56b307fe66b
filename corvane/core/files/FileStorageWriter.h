#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include <corvane/core/IWrite.h>
#include <corvane/core/Task.h>
#include <corvane/core/files/FileStorageCursor.h>

namespace Corvane {

/// One holder's write position over a shared write-mode storage. Disposing it (or destroying it)
/// gives its reference back. Not thread-safe: one user at a time.
class FileStorageWriter final : public FileStorageCursor, public IWrite {
 public:
  using FileStorageCursor::FileStorageCursor;

  /// The shared storage, also after disposal.
  const std::shared_ptr<FileStorage>& GetFileStorage() const noexcept { return m_hold.Storage(); }
  /// Writes all of `buffer` at Position and advances it. Throws ObjectDisposedException once
  /// disposed, std::filesystem::filesystem_error when the system refuses the write.
  void Write(std::span<const uint8_t> buffer) override;
  /// Moves Position to the file's current end and returns it.
  int64_t SeekToEnd();
  /// SeekToEnd on the worker pool; the writer must outlive the task. ObjectDisposedException at the
  /// call once disposed.
  Task<int64_t> SeekToEndAsync();
};

}  // namespace Corvane
