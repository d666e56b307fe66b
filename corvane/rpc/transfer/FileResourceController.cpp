#include <corvane/rpc/transfer/FileResourceController.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>

#include <corvane/buffers/serialization/SerializeConvert.h>
#include <corvane/core/files/FilePool.h>
#include <corvane/core/files/FileUtility.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/rpc/transfer/CorvaneRpcFileStream.h>
#include <corvane/rpc/transfer/LocalFiles.h>
#include <corvane/rpc/transfer/RemoteFileInfo.h>

namespace Corvane {

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

DateTime ToDate(const struct statx_timestamp& time) {
  using namespace std::chrono;
  auto since = seconds(time.tv_sec) + nanoseconds(time.tv_nsec);
  return DateTime::FromSystemClock(system_clock::time_point(duration_cast<system_clock::duration>(since)),
                                   DateTimeKind::Utc);
}

struct statx StatRegularFile(const std::filesystem::path& path) {
  ThrowIfHoldsNul(path.native());
  struct statx status {};
  if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
    throw std::filesystem::filesystem_error("statx", path, std::error_code(errno, std::system_category()));
  if (!S_ISREG(status.stx_mode)) {
    throw std::filesystem::filesystem_error("not a regular file", path,
                                            std::make_error_code(std::errc::no_such_file_or_directory));
  }
  return status;
}

std::optional<std::string> DigestOf(const std::filesystem::path& path) {
  try {
    return FileUtility::GetFileMD5(path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

void FileResourceController::GetFileInfo(const std::filesystem::path& path, bool md5,
                                         RemoteFileInfo& fileInfo) const {
  struct statx status = StatRegularFile(path);
  std::filesystem::path full = std::filesystem::absolute(path).lexically_normal();
  fileInfo.FullName = full.string();
  fileInfo.Name = full.filename().string();
  fileInfo.Length = static_cast<int64_t>(status.stx_size);
  fileInfo.Attributes = (status.stx_mode & kWriteBits) == 0 ? RemoteFileSystemInfo::kReadOnlyAttribute
                                                            : RemoteFileSystemInfo::kNormalAttribute;
  fileInfo.LastWriteTime = ToDate(status.stx_mtime);
  fileInfo.LastAccessTime = ToDate(status.stx_atime);
  fileInfo.CreationTime =
      (status.stx_mask & STATX_BTIME) != 0 ? ToDate(status.stx_btime) : fileInfo.LastWriteTime;
  if (md5) fileInfo.MD5 = DigestOf(full);
}

std::string FileResourceController::GetFullPath(const std::string& root, const std::string& path) const {
  if (path.empty()) return {};
  std::filesystem::path relative(path);
  if (relative.is_absolute()) return path;
  std::filesystem::path base =
      root.empty() ? std::filesystem::current_path() : std::filesystem::absolute(root);
  return (base / relative).lexically_normal().string();
}

bool FileResourceController::TryReadTempInfo(const std::filesystem::path& path, TransferFlags flags,
                                             CorvaneRpcFileInfo& info) const {
  if (flags == TransferFlags::None) return false;
  try {
    std::filesystem::path data = CorvaneRpcFileStream::DataPath(path);
    std::filesystem::path record = CorvaneRpcFileStream::RecordPath(path);
    if (!IsRegularFile(data) || !IsRegularFile(record)) return false;
    auto saved = SerializeConvert::JsonDeserializeFromFile<CorvaneRpcFileInfo>(record);
    if (!HasFlag(flags, TransferFlags::BreakpointResume) || saved.Length != info.Length) return false;
    if (HasFlag(flags, TransferFlags::MD5Verify)) {
      if (IsNullOrWhiteSpace(info.MD5) || saved.MD5 != info.MD5) return false;
    } else if (saved.LastWriteTime.Ticks != info.LastWriteTime.Ticks) {
      // Without a digest, a source changed at the same size would be spliced onto the old bytes.
      return false;
    }
    // The data on disk must reach the recorded position, or the resume would leave a hole.
    auto received = static_cast<int64_t>(std::filesystem::file_size(data));
    if (saved.Position < 0 || saved.Position > saved.Length || saved.Position > received) return false;
    info.Position = saved.Position;
    return true;
  } catch (...) {
    return false;
  }
}

int32_t FileResourceController::ReadAllBytes(const std::filesystem::path& path,
                                             std::span<uint8_t> buffer) const {
  std::unique_ptr<FileStorageReader> reader = FilePool::Default().GetReader(path);
  size_t count = 0;
  while (count < buffer.size()) {
    int32_t read = reader->Read(buffer.subspan(count));
    if (read <= 0) break;
    count += static_cast<size_t>(read);
  }
  return static_cast<int32_t>(count);
}

void FileResourceController::WriteAllBytes(const std::filesystem::path& path,
                                           std::span<const uint8_t> buffer) const {
  ReplaceFileBytes(path, buffer);
}

}  // namespace Corvane
