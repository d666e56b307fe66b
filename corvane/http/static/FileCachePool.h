#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include <corvane/core/DisposableObject.h>

namespace Corvane {

namespace detail {
class DirectoryWatcher;
}

/// The bytes of one cached file and the lifetime it was added with (kept, consulted by nothing).
struct MemCacheEntry {
  std::shared_ptr<const std::vector<uint8_t>> Value;
  std::chrono::milliseconds Timespan{0};
};

/// Holds every file of its registered folders in memory, keyed by URL path, and keeps them current
/// through change notifications (one inotify watch per directory).
///
/// Keys: the prefix (trailing "/" dropped; "/" or empty for the root), one "/", then the path below
/// the folder with "/" between names, each name percent-decoded ("+" stays). Keys compare exactly,
/// letter case included. Requests only look keys up, so no request can reach a file outside the
/// registered folders. Only regular files are loaded, and directory links are not followed.
/// The filter limits only the watcher: loading a folder takes every file in it.
///
/// Threads: lookups run in parallel under the read lock; changes take the write lock. Files are
/// read outside it. Notifications arrive on each folder's watcher thread; Find hands out the stored
/// bytes, which a later change replaces but never modifies. Handlers must not call back into
/// RemovePath or Clear of the folder being notified.
class FileCachePool : public DisposableObject {
 public:
  using Bytes = std::shared_ptr<const std::vector<uint8_t>>;
  /// Stores one file: (pool, key, bytes, lifetime) -> stored. The default calls Add.
  using InsertHandler =
      std::function<bool(FileCachePool&, const std::string&, Bytes, std::chrono::milliseconds)>;

  FileCachePool() = default;
  ~FileCachePool() override;
  FileCachePool(const FileCachePool&) = delete;
  FileCachePool& operator=(const FileCachePool&) = delete;

  bool Empty() const;
  int32_t Size() const;
  /// Replaces any entry of the key; true.
  bool Add(const std::string& key, Bytes value, std::chrono::milliseconds timeout);
  bool Add(const std::string& key, std::vector<uint8_t> value, std::chrono::milliseconds timeout);
  /// The stored bytes, or null.
  Bytes Find(const std::string& key) const;
  bool Find(const std::string& key, Bytes& data) const;
  /// True when an entry was removed.
  bool Remove(const std::string& key);

  /// Registers `path` (dropping an earlier registration of it), watches it and loads every regular
  /// file below it. False when the folder cannot be listed or a file cannot be read: the other
  /// files are loaded all the same, and a folder that does not exist stays registered, unwatched.
  bool InsertPath(const std::string& path, const std::string& prefix = "/", const std::string& filter = "*.*",
                  std::chrono::milliseconds timeout = std::chrono::milliseconds{0},
                  InsertHandler handler = {});
  /// Unregisters a folder, stops its watcher and drops its entries; false when not registered.
  bool RemovePath(const std::string& path);
  bool FindPath(const std::string& path) const;
  /// Stops every watcher and empties the pool.
  void Clear();

  /// The key of `file` below the registered folder `root` with `prefix`.
  static std::string KeyOf(const std::filesystem::path& root, const std::string& prefix,
                           const std::filesystem::path& file);

 protected:
  void Dispose(bool disposing) override;

 private:
  struct Folder;

  std::shared_ptr<Folder> FindFolder(const std::string& path) const;
  bool LoadTree(const std::shared_ptr<Folder>& folder, const std::filesystem::path& directory);
  bool InsertFile(const std::shared_ptr<Folder>& folder, const std::filesystem::path& file);
  void RemoveFile(const std::shared_ptr<Folder>& folder, const std::filesystem::path& file);
  void RemoveTree(const std::shared_ptr<Folder>& folder, const std::filesystem::path& directory);
  void Reload(const std::shared_ptr<Folder>& folder);
  void StartWatcher(const std::shared_ptr<Folder>& folder);
  std::shared_ptr<Folder> TakeFolder(const std::string& path);

  mutable std::shared_mutex m_lock;
  std::map<std::string, MemCacheEntry> m_entries;
  std::map<std::string, std::shared_ptr<Folder>> m_folders;
};

}  // namespace Corvane
