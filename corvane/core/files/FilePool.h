#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <corvane/core/Task.h>
#include <corvane/core/TimerService.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/files/FileStorage.h>
#include <corvane/core/files/FileStorageReader.h>
#include <corvane/core/files/FileStorageStream.h>
#include <corvane/core/files/FileStorageWriter.h>
#include <corvane/core/results/Result.h>

namespace Corvane {

struct FilePoolOptions {
  /// How often the pool looks for idle storages.
  std::chrono::milliseconds SweepInterval{60000};
  /// The AccessTimeout of each new storage.
  std::chrono::milliseconds AccessTimeout{60000};
};

/// Shares one open file per full path among everyone who reads or writes it (file transfers,
/// loggers, HTTP responses), counts the holders, keeps a shared path in one mode, read or write,
/// and closes the file when the last holder lets go.
///
/// Paths are keyed by their absolute, lexically normal form, so relative paths resolve against the
/// current directory. When the file at a pooled path was deleted or replaced, the next getter opens
/// the new file instead of sharing the old one. Every SweepInterval the pool takes one reference
/// from each storage idle for longer than its AccessTimeout, but never one that a live reader,
/// writer or stream holds: bare references from GetFileStorageFor... and cached files age out,
/// views keep their file open. Safe to use from any thread.
class FilePool : public std::enable_shared_from_this<FilePool> {
 public:
  /// The process-wide pool, created on first use and never destroyed.
  static FilePool& Default();
  static std::shared_ptr<FilePool> Create(FilePoolOptions options = {});
  FilePool(const FilePool&) = delete;
  FilePool& operator=(const FilePool&) = delete;
  /// Closes the files still pooled; their holders' reads and writes fail from then on.
  ~FilePool();

  /// Shares the path's read-mode storage or opens the file read-only (it must exist), counting one
  /// more holder, who later calls TryReleaseFile. Throws ArgumentException for an empty path or
  /// one holding NUL, CorvaneException when the path is pooled for writing, and
  /// std::filesystem::filesystem_error when the file cannot be opened or is no regular file (a
  /// folder, FIFO, device or socket, refused without waiting); the pool is then unchanged. Files
  /// are opened outside the pool's lock, so a slow open holds up no other user of the pool.
  std::shared_ptr<FileStorage> GetFileStorageForRead(const std::filesystem::path& path);
  /// As GetFileStorageForRead, for writing: the file is created when missing and never truncated.
  std::shared_ptr<FileStorage> GetFileStorageForWrite(const std::filesystem::path& path);
  /// A reader at position 0 over GetFileStorageForRead; disposing it gives the reference back.
  std::unique_ptr<FileStorageReader> GetReader(const std::filesystem::path& path);
  /// A writer at position 0 over GetFileStorageForWrite; disposing it gives the reference back.
  std::unique_ptr<FileStorageWriter> GetWriter(const std::filesystem::path& path);
  /// A write-only stream at position 0 over GetFileStorageForWrite.
  std::unique_ptr<FileStorageStream> GetFileStorageStream(const std::filesystem::path& path);
  /// Reads the whole file into memory as a read-mode storage with no holder yet; readers of the
  /// path then see those bytes, whatever happens to the file. Throws CorvaneException when the
  /// path is pooled otherwise, when the file does not exist or cannot be read.
  void LoadFileForCacheRead(const std::filesystem::path& path);

  /// Gives back one reference of the path. Success when none is left (the file is closed at once,
  /// or after `delay` if nobody took it again meanwhile) or when the path is not pooled; Error
  /// while other holders remain. A live reader, writer or stream always keeps its file: a release
  /// beyond the bare references (one the sweep already took) changes nothing and gives Error.
  Result TryReleaseFile(const std::filesystem::path& path,
                        std::chrono::milliseconds delay = std::chrono::milliseconds::zero());
  /// The number of holders of exactly this key (a full path); 0 when it is not pooled.
  int32_t GetReferenceCount(const std::filesystem::path& path) const;
  std::vector<std::string> GetAllPaths() const;

  /// The getters on the worker pool. An empty path or one holding NUL is refused at the call.
  Task<std::shared_ptr<FileStorage>> GetFileStorageForReadAsync(std::filesystem::path path) {
    return PathTwin(std::move(path), &FilePool::GetFileStorageForRead);
  }
  Task<std::shared_ptr<FileStorage>> GetFileStorageForWriteAsync(std::filesystem::path path) {
    return PathTwin(std::move(path), &FilePool::GetFileStorageForWrite);
  }
  Task<std::unique_ptr<FileStorageReader>> GetReaderAsync(std::filesystem::path path) {
    return PathTwin(std::move(path), &FilePool::GetReader);
  }
  Task<std::unique_ptr<FileStorageWriter>> GetWriterAsync(std::filesystem::path path) {
    return PathTwin(std::move(path), &FilePool::GetWriter);
  }
  Task<std::unique_ptr<FileStorageStream>> GetFileStorageStreamAsync(std::filesystem::path path) {
    return PathTwin(std::move(path), &FilePool::GetFileStorageStream);
  }
  Task<void> LoadFileForCacheReadAsync(std::filesystem::path path) {
    return PathTwin(std::move(path), &FilePool::LoadFileForCacheRead);
  }
  Task<Result> TryReleaseFileAsync(std::filesystem::path path,
                                   std::chrono::milliseconds delay = std::chrono::milliseconds::zero()) {
    return Twin([path = std::move(path), delay](FilePool& pool) { return pool.TryReleaseFile(path, delay); });
  }
  Task<int32_t> GetReferenceCountAsync(std::filesystem::path path) {
    return Twin([path = std::move(path)](FilePool& pool) { return pool.GetReferenceCount(path); });
  }

 private:
  friend class FileStorage;
  friend class FileStorageHold;
  enum class Holder : uint8_t { Bare, View };

  explicit FilePool(FilePoolOptions options);

  template <class F>
  auto Twin(F work) -> Task<std::invoke_result_t<F&, FilePool&>> {
    return RunOnPool([self = shared_from_this(), work = std::move(work)] { return work(*self); });
  }
  /// The twin of a getter, whose path is checked at the call.
  template <class R>
  Task<R> PathTwin(std::filesystem::path path, R (FilePool::*getter)(const std::filesystem::path&)) {
    CheckPath(path);
    return Twin([path = std::move(path), getter](FilePool& pool) { return (pool.*getter)(path); });
  }
  /// ArgumentException for a path that no getter accepts.
  static void CheckPath(const std::filesystem::path& path);

  std::shared_ptr<FileStorage> Acquire(const std::filesystem::path& path, FileAccess access, Holder holder);
  /// Counts one more holder of the pooled `storage`, when it is in `access` mode.
  static std::shared_ptr<FileStorage> Share(const std::shared_ptr<FileStorage>& storage, FileAccess access,
                                            Holder holder);
  /// The pooled storage of `key` when it still stands for the file at that path. A stale one is
  /// taken out of the pool (its holders keep it) so that the path can be opened afresh.
  std::shared_ptr<FileStorage> FindLive(const std::string& key);
  /// Releases `storage` itself: nothing happens when the pool no longer holds that very object.
  static Result Release(FileStorage& storage, Holder holder, std::chrono::milliseconds delay);
  /// `storage` is taken by value: it is often the pool's own entry, which the release erases.
  Result ReleaseLocked(std::unique_lock<std::mutex>& lock, std::shared_ptr<FileStorage> storage,
                       Holder holder, std::chrono::milliseconds delay);
  /// Counts an existing reference of `storage` as a view's, so that the sweep leaves it alone.
  static void AdoptView(FileStorage& storage);
  void ReleaseLater(const std::shared_ptr<FileStorage>& storage, std::chrono::milliseconds delay);
  void RemoveIfUnused(const std::shared_ptr<FileStorage>& storage);
  static int32_t Count(FileStorage& storage, Holder holder, int32_t delta);
  /// The references not held by views; the pool's lock is held.
  static int32_t BareReferences(const FileStorage& storage);
  void ScheduleSweep();
  void Sweep();

  const FilePoolOptions m_options;
  mutable std::mutex m_mutex;  // over the map and every storage's counts
  std::unordered_map<std::string, std::shared_ptr<FileStorage>> m_storages;
  TimerService::Id m_sweepTimer = 0;
};

}  // namespace Corvane
