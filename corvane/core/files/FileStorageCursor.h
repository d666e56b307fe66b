#pragma once

#include <cstdint>
#include <memory>

#include <corvane/core/DisposableObject.h>
#include <corvane/core/files/FileStorageHold.h>

namespace Corvane {

/// What a reader and a writer share: one reference on their storage, given back by Dispose (or
/// on destruction), and their own position. Not thread-safe: one user at a time.
class FileStorageCursor : public DisposableObject {
 public:
  /// Takes over one reference that the caller holds on `fileStorage`; ArgumentNullException
  /// "fileStorage" when it is null.
  explicit FileStorageCursor(std::shared_ptr<FileStorage> fileStorage) : m_hold(std::move(fileStorage)) {}
  FileStorageCursor(std::shared_ptr<FileStorage> fileStorage, detail::PoolCountedView counted)
      : m_hold(std::move(fileStorage), counted) {}
  using DisposableObject::Dispose;

  /// The next byte to read or write. It may be set anywhere (resume); a negative value is refused.
  int64_t Position() const noexcept { return m_position; }
  void SetPosition(int64_t position);
  /// Position cut to 32 bits; setting it widens.
  int32_t Pos() const noexcept { return static_cast<int32_t>(m_position); }
  void SetPos(int32_t position) { SetPosition(position); }

 protected:
  void Dispose(bool disposing) override;

  FileStorageHold m_hold;
  int64_t m_position = 0;
};

}  // namespace Corvane
