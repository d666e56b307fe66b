#include <corvane/rpc/transfer/LocalFiles.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include <corvane/buffers/serialization/FileContent.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/files/RegularFile.h>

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

SourceFile::SourceFile(const std::filesystem::path& path) : m_path(path) {
  ThrowIfHoldsNul(path.native());
  struct stat status {};
  m_fd = detail::OpenRegularFile(path, O_RDONLY, status);
  m_length = static_cast<int64_t>(status.st_size);
}

SourceFile::~SourceFile() {
  ::close(m_fd);
}

size_t SourceFile::ReadAt(int64_t offset, std::span<uint8_t> buffer) const {
  size_t done = 0;
  while (done < buffer.size()) {
    ssize_t count =
        ::pread(m_fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0)
      throw std::filesystem::filesystem_error("read", m_path, std::error_code(errno, std::system_category()));
    if (count == 0) break;
    done += static_cast<size_t>(count);
  }
  return done;
}

}  // namespace Corvane
