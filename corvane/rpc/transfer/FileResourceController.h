#pragma once

#include <corvane/rpc/transfer/IFileResourceController.h>

namespace Corvane {

/// The default controller: plain paths under a root, resume records kept by CorvaneRpcFileStream,
/// and whole-file reads through the shared file pool. Each operation is virtual, so a derived
/// controller may replace any of them. No state; safe on any thread.
class FileResourceController : public IFileResourceController {
 public:
  /// Describes the regular file at `path`: FullName (absolute), Name, Length, Attributes (1 when
  /// nobody may write it, else 128) and the three times as UTC dates (CreationTime is the birth
  /// time, or the last write time where the file system keeps none). With `md5`, MD5 is the
  /// file's digest, or none when it cannot be read. filesystem_error when there is no regular
  /// file at `path`.
  void GetFileInfo(const std::filesystem::path& path, bool md5, RemoteFileInfo& fileInfo) const override;
  /// "" for an empty `path`; `path` as it is when absolute; else `path` under the absolute form
  /// of `root` (the working directory when empty), with "." and ".." resolved as text.
  std::string GetFullPath(const std::string& root, const std::string& path) const override;
  /// Reads the resume record (path + ".temp") beside the data received so far (path + ".pyrn").
  /// A resume needs BreakpointResume, both files, a readable record of the same Length, the same
  /// MD5 under MD5Verify (a blank new MD5 never matches) or else the same LastWriteTime, and a
  /// recorded Position from 0 to both Length and the size of the ".pyrn" file.
  bool TryReadTempInfo(const std::filesystem::path& path, TransferFlags flags,
                       CorvaneRpcFileInfo& info) const override;
  /// Reads through FilePool::Default(), so a file pooled for writing fails with the pool's error.
  int32_t ReadAllBytes(const std::filesystem::path& path, std::span<uint8_t> buffer) const override;
  /// Writes a new file in the same folder and renames it over `path` (see ReplaceFileBytes), so a
  /// failed write keeps the old file.
  void WriteAllBytes(const std::filesystem::path& path, std::span<const uint8_t> buffer) const override;
};

}  // namespace Corvane
