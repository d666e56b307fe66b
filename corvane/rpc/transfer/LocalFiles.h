#pragma once
// What the transfers ask of the local file system beyond the file pool.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace Corvane {

/// True when `path` names a regular file (through links). False for folders, FIFOs, devices and
/// sockets, which a transfer must never open, and for a path holding NUL. Never throws.
bool IsRegularFile(const std::filesystem::path& path) noexcept;

/// ArgumentException "路径中具有非法字符。" for a path holding NUL, which the system would cut
/// short and so reach another file.
void ThrowIfHoldsNul(std::string_view path);

/// Makes `bytes` the whole content of `path`: they go to a new file in the same folder, which
/// then replaces the old one in one rename, so a failed write keeps the old file as it was.
/// ArgumentException for a path holding NUL; std::filesystem::filesystem_error otherwise.
void ReplaceFileBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);

/// A local file that a transfer sends, open for reading on a descriptor of its own, so that
/// neither a rename over its path nor the shared file pool changes what it reads. Only a regular
/// file opens; filesystem_error otherwise. One thread at a time; closed on destruction.
class SourceFile {
 public:
  explicit SourceFile(const std::filesystem::path& path);
  ~SourceFile();
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  /// The size of the file when it was opened.
  int64_t Length() const { return m_length; }
  /// Reads up to buffer.size() bytes from `offset`; fewer only at the end of the file, 0 past it.
  /// filesystem_error when the system fails the read.
  size_t ReadAt(int64_t offset, std::span<uint8_t> buffer) const;

 private:
  std::filesystem::path m_path;
  int m_fd;
  int64_t m_length;
};

}  // namespace Corvane
