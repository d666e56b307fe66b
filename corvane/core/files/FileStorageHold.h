#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include <corvane/core/files/FileStorage.h>

namespace Corvane {

namespace detail {
/// Marks a reference that the pool already counted as a view's.
struct PoolCountedView {};
}  // namespace detail

/// The reference that one reader, writer or stream holds on its storage. It is given back once,
/// by Release() or on destruction, and only to the storage it came from.
class FileStorageHold {
 public:
  /// Takes over one reference that the caller holds on `storage`. Throws ArgumentNullException
  /// "fileStorage" when it is null.
  explicit FileStorageHold(std::shared_ptr<FileStorage> storage);
  FileStorageHold(std::shared_ptr<FileStorage> storage, detail::PoolCountedView);
  FileStorageHold(const FileStorageHold&) = delete;
  FileStorageHold& operator=(const FileStorageHold&) = delete;
  ~FileStorageHold() { Release(); }

  const std::shared_ptr<FileStorage>& Storage() const noexcept { return m_storage; }
  /// The storage for one more transfer; throws ObjectDisposedException naming `owner` once released.
  FileStorage& Use(const char* owner) const;
  /// Reads at `position` and advances it by the count read.
  int32_t ReadAt(int64_t& position, std::span<uint8_t> buffer, const char* owner) const;
  /// Writes all of `buffer` at `position` and advances it.
  void WriteAt(int64_t& position, std::span<const uint8_t> buffer, const char* owner) const;
  bool Released() const noexcept { return m_released.load(std::memory_order_acquire); }
  /// Gives the reference back; false when it was already given back.
  bool Release() noexcept;

 private:
  std::shared_ptr<FileStorage> m_storage;
  std::atomic<bool> m_released{false};
};

}  // namespace Corvane
