#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <corvane/core/Stream.h>
#include <corvane/core/Task.h>

namespace Corvane {

/// The digests FileUtility can compute.
enum class HashAlgorithm : uint8_t { MD5, SHA1, SHA256, SHA384, SHA512 };

/// Helpers over files. Digests are upper-case hexadecimal without separators; a stream digest
/// covers the bytes from the stream's position to its end and leaves the stream there. Unless a
/// function says otherwise, failures of the system arrive as std::filesystem::filesystem_error.
/// Safe to call from any thread.
class FileUtility {
 public:
  FileUtility() = delete;

  /// `filePath` when no file is there, else the first free "name(n).ext" beside it (n = 1, 2, ...).
  /// Nothing is created, so another process may take the name first.
  static std::filesystem::path GetDuplicateFileName(const std::filesystem::path& filePath);
  /// `directoryPath` when no folder is there, else the first free "name(n)" beside it, where name is
  /// the last component up to its last dot: photos.old gives photos(1).
  static std::filesystem::path GetDuplicateDirectoryName(const std::filesystem::path& directoryPath);
  /// "1023B", "1.50Kb", "1.00Mb", "1.00Gb".
  static std::string ToFileLengthString(int64_t length);

  /// Throws when the file cannot be opened; null when reading it fails.
  static std::optional<std::string> GetFileMD5(const std::filesystem::path& filePath);
  /// Null on any failure.
  static std::optional<std::string> GetStreamMD5(Stream& stream);
  /// Null on any failure.
  static std::optional<std::string> GetStreamHash(Stream& stream, HashAlgorithm algorithm);
  /// Null on any failure, a missing file included.
  static std::optional<std::string> GetFileHash256(const std::filesystem::path& filePath);
  static std::optional<std::string> GetStreamHash256(Stream& stream);
  /// Null on any failure, a missing file included.
  static std::optional<std::string> GetFileHash(const std::filesystem::path& filePath,
                                                HashAlgorithm algorithm);

  /// The names of the files (not folders) directly in `folder`, sorted.
  static std::vector<std::string> GetIncludeFileNames(const std::filesystem::path& folder);
  /// `path` relative to the folder `relativeTo`: /a/b and /a/c/d.txt give ../c/d.txt. Both are
  /// absolute paths or absolute URIs; URIs of different schemes or hosts give `path` unchanged.
  /// Plain paths are compared as text, so names keep their '%' and '#'; URIs (file: URIs too) are
  /// percent-decoded. Throws ArgumentNullException for an empty argument and FormatException for
  /// one that is neither absolute path nor URI.
  static std::string GetRelativePath(const std::string& relativeTo, const std::string& path);
  /// Removes the file (whatever its permission bits) or the link; nothing when there is no file.
  static void Delete(const std::filesystem::path& filePath);

  /// The same on the worker pool. Argument errors throw at the call: a null stream
  /// (ArgumentNullException "stream") and those of GetRelativePath.
  static Task<std::filesystem::path> GetDuplicateFileNameAsync(std::filesystem::path filePath);
  static Task<std::filesystem::path> GetDuplicateDirectoryNameAsync(std::filesystem::path directoryPath);
  static Task<std::string> ToFileLengthStringAsync(int64_t length);
  static Task<std::optional<std::string>> GetFileMD5Async(std::filesystem::path filePath);
  static Task<std::optional<std::string>> GetStreamMD5Async(std::shared_ptr<Stream> stream);
  static Task<std::optional<std::string>> GetFileHash256Async(std::filesystem::path filePath);
  static Task<std::optional<std::string>> GetStreamHash256Async(std::shared_ptr<Stream> stream);
  static Task<std::optional<std::string>> GetFileHashAsync(std::filesystem::path filePath,
                                                           HashAlgorithm algorithm);
  static Task<std::optional<std::string>> GetStreamHashAsync(std::shared_ptr<Stream> stream,
                                                             HashAlgorithm algorithm);
  static Task<std::string> GetRelativePathAsync(const std::string& relativeTo, std::string path);
  static Task<void> DeleteAsync(std::filesystem::path filePath);
};

}  // namespace Corvane
