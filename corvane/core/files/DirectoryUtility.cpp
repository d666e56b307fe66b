/*
 * Copies folder trees and lists entry names. Both copy calls go through CheckedFolders, which
 * resolves the two paths and refuses a destination inside the source before CopyTree creates
 * anything. The asynchronous form does that check on the caller's thread and leaves just the
 * copying to the pool.
 */
#include <corvane/core/files/DirectoryUtility.h>

#include <algorithm>

#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>

namespace Corvane {

namespace {

namespace fs = std::filesystem;

/// The folder itself, without a closing separator, with links and dots resolved where it exists.
fs::path ResolvedFolder(const fs::path& folder) {
  fs::path resolved = fs::weakly_canonical(fs::absolute(folder));
  // A closing separator leaves an empty last element: "/a/b/" has no filename, so its parent path
  // "/a/b" is used.
  return resolved.has_filename() ? resolved : resolved.parent_path();
}

// Compares whole path elements, not characters: "/a/b/c" is inside "/a/b", "/a/bc" is not. Equal
// paths count as inside, so a folder cannot be copied onto itself.
bool IsInside(const fs::path& path, const fs::path& folder) {
  return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

void CopyTree(const fs::path& source, const fs::path& dest) {
  fs::create_directories(dest);
  // Subfolders wait until the loop has ended, so no directory handle stays open during the
  // recursion.
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(source)) {
    fs::path target = dest / entry.path().filename();
    // is_directory follows links, so the link itself has to be tested separately.
    bool isLink = entry.is_symlink();
    if (entry.is_directory() && !isLink) {
      folders.push_back(entry.path());
    } else if (entry.is_directory()) {
      // Following a link to a folder could lead back into the tree being copied.
      fs::copy_symlink(entry.path(), target);
    } else {
      fs::copy_file(entry.path(), target, fs::copy_options::none);
    }
  }
  for (const auto& folder : folders) CopyTree(folder, dest / folder.filename());
}

/// The resolved source and destination of a copy, once the destination is known to lie outside.
std::pair<fs::path, fs::path> CheckedFolders(const fs::path& sourceFolder, const fs::path& destFolder) {
  // canonical throws when the source does not exist.
  fs::path source = fs::canonical(sourceFolder);
  fs::path dest = ResolvedFolder(destFolder);
  if (IsInside(dest, source)) throw ArgumentException("目标文件夹不能位于源文件夹之内。", "destFolder");
  return {std::move(source), std::move(dest)};
}

}  // namespace

void DirectoryUtility::CopyDirectory(const fs::path& sourceFolder, const fs::path& destFolder) {
  auto [source, dest] = CheckedFolders(sourceFolder, destFolder);
  CopyTree(source, dest);
}

Task<void> DirectoryUtility::CopyDirectoryAsync(const fs::path& sourceFolder, const fs::path& destFolder) {
  auto [source, dest] = CheckedFolders(sourceFolder, destFolder);
  return RunOnPool([source = std::move(source), dest = std::move(dest)] { CopyTree(source, dest); });
}

std::vector<std::string> DirectoryUtility::GetDirectories(const fs::path& sourceFolder) {
  return detail::FolderEntryNames(sourceFolder, true);
}

std::vector<std::string> detail::FolderEntryNames(const fs::path& folder, bool folders) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_directory() == folders) names.push_back(entry.path().filename().string());
  }
  // directory_iterator promises no order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace Corvane
