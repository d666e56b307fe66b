#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <shared_mutex>
#include <span>
#include <vector>

#include <corvane/core/Task.h>
#include <corvane/core/results/Result.h>

namespace Corvane {

class FilePool;

/// The mode in which a pooled file is shared; a path is in one of them at a time.
enum class FileAccess : uint8_t { Read = 1, Write = 2 };

/// One open file, or the bytes of one file held in memory (a cached storage), shared by every
/// holder of its path through a FilePool. Reads and writes are positional with 64-bit offsets, so
/// each holder keeps its own position, and they may come from any thread. Only the pool closes a
/// storage: when its last holder lets go, or when the pool's sweep finds it idle. Reads and writes
/// after that throw ObjectDisposedException.
class FileStorage : public std::enable_shared_from_this<FileStorage> {
 public:
  using Clock = std::chrono::system_clock;

  FileStorage(const FileStorage&) = delete;
  FileStorage& operator=(const FileStorage&) = delete;
  ~FileStorage();

  /// The full path, which is also the key in the pool.
  const std::filesystem::path& Path() const noexcept { return m_path; }
  FileAccess GetFileAccess() const noexcept { return m_access; }
  /// True for a storage loaded whole into memory by FilePool::LoadFileForCacheRead.
  bool Cache() const noexcept { return m_cache; }
  /// The number of holders. It goes below 0 when a path is released more often than it was taken.
  int32_t Reference() const noexcept { return m_reference.load(std::memory_order_acquire); }

  /// The last read, write or flush (UTC); the sweep measures idleness from it.
  Clock::time_point AccessTime() const noexcept { return m_accessTime.load(std::memory_order_relaxed); }
  void SetAccessTime(Clock::time_point time) noexcept { m_accessTime.store(time, std::memory_order_relaxed); }
  /// How long the storage may stay idle before the sweep releases it.
  std::chrono::milliseconds AccessTimeout() const noexcept {
    return m_accessTimeout.load(std::memory_order_relaxed);
  }
  void SetAccessTimeout(std::chrono::milliseconds timeout) noexcept {
    m_accessTimeout.store(timeout, std::memory_order_relaxed);
  }

  /// Reads up to buffer.size() bytes (at most 2 GiB - 1) from `position`; returns the count, 0 at
  /// the end. Throws NotSupportedException on a write-mode storage, ArgumentOutOfRangeException for
  /// a negative position or one past the end of a cached storage.
  int32_t Read(int64_t position, std::span<uint8_t> buffer);
  /// Writes all of `buffer` at `position`, extending the file as needed. Throws
  /// NotSupportedException on a read-mode storage and std::filesystem::filesystem_error when the
  /// system refuses the write.
  void Write(int64_t position, std::span<const uint8_t> buffer);
  /// The file's current length; for a cached storage, the length of the bytes it holds.
  int64_t Length() const;
  /// Cuts or extends the file (write mode only).
  void SetLength(int64_t length);
  /// Stamps AccessTime. Writes go straight to the system, so nothing else is pending.
  void Flush();

  /// Gives back one reference of this storage (not of a newer storage of the same path), with the
  /// results of FilePool::TryReleaseFile.
  Result TryReleaseFile(std::chrono::milliseconds delay = std::chrono::milliseconds::zero());
  Task<void> FlushAsync();
  Task<Result> TryReleaseFileAsync(std::chrono::milliseconds delay = std::chrono::milliseconds::zero());

 private:
  friend class FilePool;

  FileStorage(std::weak_ptr<FilePool> pool, std::filesystem::path path, FileAccess access,
              std::chrono::milliseconds accessTimeout);
  /// Opens the file: read-only (it must exist) or write-only (created when missing, never cut).
  /// Anything but a regular file is refused without waiting (see detail::OpenRegularFile).
  static std::shared_ptr<FileStorage> Open(std::weak_ptr<FilePool> pool, std::filesystem::path path,
                                           FileAccess access, std::chrono::milliseconds accessTimeout);
  static std::shared_ptr<FileStorage> Load(std::weak_ptr<FilePool> pool, std::filesystem::path path,
                                           std::chrono::milliseconds accessTimeout);
  /// False when the path now names another file than the one open here (deleted, renamed, replaced).
  bool IsFileAtPath() const;
  /// Closes the file and drops the cached bytes; later reads and writes fail.
  void Dispose() noexcept;
  void Touch() noexcept { SetAccessTime(Clock::now()); }
  void ThrowIfDisposed() const;

  const std::weak_ptr<FilePool> m_pool;
  const std::filesystem::path m_path;
  const FileAccess m_access;
  bool m_cache = false;

  mutable std::shared_mutex m_ioMutex;  // shared for transfers, exclusive to close
  bool m_disposed = false;
  int m_fd = -1;
  uint64_t m_device = 0;
  uint64_t m_inode = 0;
  std::vector<uint8_t> m_fileData;

  std::atomic<Clock::time_point> m_accessTime;
  std::atomic<std::chrono::milliseconds> m_accessTimeout;

  // Changed only under the pool's lock.
  std::atomic<int32_t> m_reference{0};
  int32_t m_viewReferences = 0;
};

}  // namespace Corvane
