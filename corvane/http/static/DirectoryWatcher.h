#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace Corvane::detail {

/// Watches a folder and every folder below it for files that were written, moved in, deleted or
/// moved out, with one inotify watch per directory, added as directories appear. Directory
/// symbolic links are not followed, so a link cycle cannot make it loop.
///
/// Threads: the events run on the watcher's own thread, one at a time. Dispose (or destruction)
/// stops that thread and waits for it, unless called from it.
class DirectoryWatcher {
 public:
  struct Events {
    /// A file matching the filter was written and closed, or moved in.
    std::function<void(const std::filesystem::path& file)> FileChanged;
    /// A file matching the filter was deleted or moved out.
    std::function<void(const std::filesystem::path& file)> FileRemoved;
    /// A directory appeared (created or moved in) and is watched, its subdirectories too.
    std::function<void(const std::filesystem::path& directory)> DirectoryAppeared;
    /// A directory was deleted or moved out; it and everything below it are no longer watched.
    std::function<void(const std::filesystem::path& directory)> DirectoryRemoved;
    /// Events were lost; the whole folder must be read again.
    std::function<void()> Overflowed;
  };

  /// Starts watching `root`; `filter` is a shell pattern over file names ("*.*" means every file).
  /// Null when `root` is not a directory that can be watched.
  static std::unique_ptr<DirectoryWatcher> Start(const std::filesystem::path& root, std::string filter,
                                                 Events events);
  ~DirectoryWatcher();
  DirectoryWatcher(const DirectoryWatcher&) = delete;
  DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

  void Dispose();

 private:
  struct State;
  explicit DirectoryWatcher(std::shared_ptr<State> state);
  std::shared_ptr<State> m_state;
};

}  // namespace Corvane::detail
