#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include <corvane/core/files/FileStorageCursor.h>

namespace Corvane {

/// One holder's read position over a shared read-mode storage. Disposing it (or destroying it)
/// gives its reference back. Not thread-safe: one user at a time.
class FileStorageReader final : public FileStorageCursor {
 public:
  using FileStorageCursor::FileStorageCursor;

  /// The shared storage; null once disposed.
  std::shared_ptr<FileStorage> GetFileStorage() const {
    return m_hold.Released() ? nullptr : m_hold.Storage();
  }
  /// Reads at Position and advances it by the count read, which is 0 at the end of the file.
  /// Throws ObjectDisposedException once disposed.
  int32_t Read(std::span<uint8_t> buffer);
};

}  // namespace Corvane
