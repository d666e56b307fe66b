#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include <corvane/rpc/transfer/TransferFlags.h>

namespace Corvane {

struct CorvaneRpcFileInfo;
struct RemoteFileInfo;

/// Every file access of a transfer goes through the controller of its actor: turning request
/// paths into full paths, describing local files, judging a resume, and reading or writing whole
/// small files. A transport gives each actor the one registered in its configuration's container,
/// else the process-wide FileResourceController (see CorvaneRpcContainerExtension). One
/// controller serves every connection at once, so its operations must be safe on any thread.
class IFileResourceController {
 public:
  virtual ~IFileResourceController() = default;

  /// Fills `fileInfo` from the local file at `path` (its MD5 too when `md5` is set); Position
  /// keeps its value. std::filesystem::filesystem_error when there is no such file.
  virtual void GetFileInfo(const std::filesystem::path& path, bool md5, RemoteFileInfo& fileInfo) const = 0;
  /// The full path of `path` relative to `root`. Not a safety check: see ResolvePeerPath.
  virtual std::string GetFullPath(const std::string& root, const std::string& path) const = 0;
  /// True when the receive of `info` to the save path `path` may go on from an earlier attempt;
  /// info.Position is then the offset to go on from. Never throws.
  virtual bool TryReadTempInfo(const std::filesystem::path& path, TransferFlags flags,
                               CorvaneRpcFileInfo& info) const = 0;
  /// Reads the file at `path` from its start into `buffer`, as far as either goes; the count read.
  virtual int32_t ReadAllBytes(const std::filesystem::path& path, std::span<uint8_t> buffer) const = 0;
  /// Makes `buffer` the whole content of the file at `path`, replacing an existing file.
  virtual void WriteAllBytes(const std::filesystem::path& path, std::span<const uint8_t> buffer) const = 0;
};

}  // namespace Corvane
