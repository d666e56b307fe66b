#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <corvane/core/Task.h>

namespace Corvane {

/// Helpers over folders. Failures of the system arrive as std::filesystem::filesystem_error.
class DirectoryUtility {
 public:
  DirectoryUtility() = delete;

  /// Copies the tree under `sourceFolder` into `destFolder` (created when missing): the files of a
  /// folder first, then its folders. An existing target file stops the copy with an error; what
  /// was copied before stays. Links to folders are copied as links, never followed. Throws
  /// ArgumentException, before creating anything, when `destFolder` lies inside `sourceFolder`.
  static void CopyDirectory(const std::filesystem::path& sourceFolder,
                            const std::filesystem::path& destFolder);
  /// CopyDirectory on the worker pool; a missing source and a destination inside it throw at the call.
  static Task<void> CopyDirectoryAsync(const std::filesystem::path& sourceFolder,
                                       const std::filesystem::path& destFolder);
  /// The names of the folders directly in `sourceFolder`, sorted.
  static std::vector<std::string> GetDirectories(const std::filesystem::path& sourceFolder);
};

namespace detail {
/// The sorted names of the entries directly in `folder`: its folders, or everything else.
std::vector<std::string> FolderEntryNames(const std::filesystem::path& folder, bool folders);
}  // namespace detail

}  // namespace Corvane
