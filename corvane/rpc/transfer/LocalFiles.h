#pragma once
// What the transfers ask of the local file system beyond the file pool.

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

}  // namespace Corvane
