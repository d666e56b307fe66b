#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include <corvane/rpc/transfer/FlowOperator.h>
#include <corvane/rpc/transfer/TransferFlags.h>

namespace Corvane {

/// The operator of a transfer of a remote file.
class RemoteFileOperator : public StreamOperator {
 public:
  /// Sets CompletedLength, as a transfer that resumes from a position does.
  void SetFileCompletedLength(int64_t length) { SetCompletedLength(length); }
};

/// The caller's handle of one file push or pull. For a push, ResourcePath is the local file and
/// SavePath the path on the receiver; for a pull, ResourcePath is the path on the file's owner
/// and SavePath the local destination. Relative paths start from the RootPath of the end that
/// opens the file. Safe to use from any thread.
///
///   auto transfer = std::make_shared<FileOperator>();
///   transfer->SetResourcePath("/media/clip.mp4");
///   transfer->SetSavePath("clip.mp4");
class FileOperator : public RemoteFileOperator {
 public:
  TransferFlags Flags() const;
  void SetFlags(TransferFlags flags);
  std::optional<std::string> SavePath() const;
  void SetSavePath(std::optional<std::string> path);
  std::optional<std::string> ResourcePath() const;
  void SetResourcePath(std::optional<std::string> path);

 private:
  mutable std::mutex m_mutex;  // guards the fields below
  TransferFlags m_flags = TransferFlags::None;
  std::optional<std::string> m_savePath;
  std::optional<std::string> m_resourcePath;
};

}  // namespace Corvane
