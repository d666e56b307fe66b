#include <corvane/rpc/transfer/LocalFiles.h>

#include <string>
#include <system_error>

#include <corvane/buffers/serialization/FileContent.h>
#include <corvane/core/Exceptions.h>

namespace Corvane {

namespace {

constexpr const char* kBadCharacters = "路径中具有非法字符。";

}  // namespace

bool IsRegularFile(const std::filesystem::path& path) noexcept {
  if (path.native().find('\0') != std::string::npos) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

void ThrowIfHoldsNul(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) throw ArgumentException(kBadCharacters, "path");
}

void ReplaceFileBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  ThrowIfHoldsNul(path.native());
  ReplaceFileContent(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace Corvane
