#include <corvane/core/files/RegularFile.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace Corvane::detail {

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask

[[noreturn]] void Refuse(int fd, const std::filesystem::path& path, const char* what, std::error_code error) {
  if (fd >= 0) ::close(fd);
  throw std::filesystem::filesystem_error(what, path, error);
}

std::error_code SystemError(int error) {
  return {error, std::system_category()};
}

}  // namespace

int OpenRegularFile(const std::filesystem::path& path, int flags, struct stat& status) {
  // Without O_NONBLOCK, opening a FIFO waits for its other end, which may never come.
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, kNewFileMode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Refuse(fd, path, "open", SystemError(errno));
  if (::fstat(fd, &status) != 0) Refuse(fd, path, "open", SystemError(errno));
  // A folder opens read-only without complaint; a device or FIFO would read without end or wait.
  if (S_ISDIR(status.st_mode)) Refuse(fd, path, "open", SystemError(EISDIR));
  if (!S_ISREG(status.st_mode)) {
    Refuse(fd, path, "open: not a regular file", std::make_error_code(std::errc::operation_not_supported));
  }
  const int open = ::fcntl(fd, F_GETFL);
  if (open < 0 || ::fcntl(fd, F_SETFL, open & ~O_NONBLOCK) != 0) Refuse(fd, path, "open", SystemError(errno));
  return fd;
}

}  // namespace Corvane::detail
