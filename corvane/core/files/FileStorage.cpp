/*
 * Reads and writes one file at explicit positions, from a descriptor or, for a cached storage,
 * from bytes held in memory. Open and Load build the two kinds; both carry a weak link to their
 * pool, through which a release finds its way back. Transfers take m_ioMutex shared and so run
 * side by side, while Dispose takes it exclusively and waits for them. That keeps the descriptor
 * from being closed, and its number reused, in the middle of a call.
 */
#include <corvane/core/files/FileStorage.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>

#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/files/FilePool.h>
#include <corvane/core/files/RegularFile.h>
#include <corvane/core/streams/StreamChecks.h>

namespace Corvane {

namespace {

// Positions are int64_t and are cast to off_t below; a narrower type would cut them off.
static_assert(sizeof(off_t) == 8, "file offsets must be 64-bit");

// One call never moves more than an int32 count can report.
constexpr size_t kMaxTransfer = std::numeric_limits<int32_t>::max();

[[noreturn]] void ThrowSystemError(const char* operation, const std::filesystem::path& path, int error) {
  throw std::filesystem::filesystem_error(operation, path, std::error_code(error, std::system_category()));
}

void CheckPosition(int64_t position, size_t count) {
  if (position < 0) throw ArgumentOutOfRangeException(detail::kNegativeNumberMessage, "position");
  // Subtracting avoids the overflow that position + count could cause. At 10 below the int64
  // maximum a count of 10 passes and 11 is refused. The negative check above has to come first, or
  // the subtraction itself could overflow.
  if (count > static_cast<uint64_t>(std::numeric_limits<int64_t>::max() - position)) {
    throw ArgumentOutOfRangeException("偏移量和长度超出范围。", "position");
  }
}

}  // namespace

FileStorage::FileStorage(std::weak_ptr<FilePool> pool, std::filesystem::path path, FileAccess access,
                         std::chrono::milliseconds accessTimeout)
    : m_pool(std::move(pool)),
      m_path(std::move(path)),
      m_access(access),
      m_accessTime(Clock::now()),
      m_accessTimeout(accessTimeout) {}

FileStorage::~FileStorage() {
  if (m_fd >= 0) ::close(m_fd);
}

std::shared_ptr<FileStorage> FileStorage::Open(std::weak_ptr<FilePool> pool, std::filesystem::path path,
                                               FileAccess access, std::chrono::milliseconds accessTimeout) {
  std::shared_ptr<FileStorage> storage(
      new FileStorage(std::move(pool), std::move(path), access, accessTimeout));
  struct stat status {};
  // O_CREAT without O_TRUNC: a missing file is created and an existing one keeps its content.
  storage->m_fd = detail::OpenRegularFile(storage->m_path,
                                          access == FileAccess::Read ? O_RDONLY : O_WRONLY | O_CREAT, status);
  // Device and inode identify the opened file; IsFileAtPath compares them with whatever stands at
  // the path later.
  storage->m_device = status.st_dev;
  storage->m_inode = status.st_ino;
  return storage;
}

std::shared_ptr<FileStorage> FileStorage::Load(std::weak_ptr<FilePool> pool, std::filesystem::path path,
                                               std::chrono::milliseconds accessTimeout) {
  std::vector<uint8_t> bytes;
  try {
    // A temporary storage without a pool; it closes when the try block ends. The path is copied
    // here because it is moved into the result below.
    auto file = Open({}, path, FileAccess::Read, accessTimeout);
    bytes.resize(static_cast<size_t>(file->Length()));
    size_t done = 0;
    // One Read returns at most an int32 count, so a larger file takes several rounds. Bytes
    // appended after Length was asked are not read.
    while (done < bytes.size()) {
      int32_t count = file->Read(static_cast<int64_t>(done), std::span(bytes).subspan(done));
      if (count == 0) break;  // the file shrank while it was read
      done += static_cast<size_t>(count);
    }
    bytes.resize(done);
  } catch (const std::exception& e) {
    throw CorvaneException(e.what());
  }
  std::shared_ptr<FileStorage> storage(
      new FileStorage(std::move(pool), std::move(path), FileAccess::Read, accessTimeout));
  // This storage opens no descriptor, so Read and Length test m_cache before they use m_fd.
  storage->m_cache = true;
  storage->m_fileData = std::move(bytes);
  return storage;
}

int32_t FileStorage::Read(int64_t position, std::span<uint8_t> buffer) {
  Touch();
  CheckPosition(position, 0);
  std::shared_lock lock(m_ioMutex);
  ThrowIfDisposed();
  if (m_access != FileAccess::Read) throw NotSupportedException("该流不允许读取。");
  size_t wanted = std::min(buffer.size(), kMaxTransfer);

  if (m_cache) {
    // A position equal to the size is allowed and reads 0 bytes, the usual end of file; one beyond
    // it throws.
    if (static_cast<uint64_t>(position) > m_fileData.size()) {
      throw ArgumentOutOfRangeException("偏移量和长度超出范围。", "position");
    }
    // With 100 cached bytes, position 90 and room for 50, this gives 10.
    size_t count = std::min(wanted, m_fileData.size() - static_cast<size_t>(position));
    std::memcpy(buffer.data(), m_fileData.data() + position, count);
    return static_cast<int32_t>(count);
  }

  size_t done = 0;
  while (done < wanted) {
    // pread takes its own offset and leaves the descriptor's position alone, so parallel readers
    // do not disturb each other. It may return less than asked, hence the loop; 0 means end of
    // file.
    ssize_t count = ::pread(m_fd, buffer.data() + done, wanted - done, static_cast<off_t>(position + done));
    if (count < 0) {
      if (errno == EINTR) continue;
      ThrowSystemError("read", m_path, errno);
    }
    if (count == 0) break;
    done += static_cast<size_t>(count);
  }
  return static_cast<int32_t>(done);
}

void FileStorage::Write(int64_t position, std::span<const uint8_t> buffer) {
  Touch();
  CheckPosition(position, buffer.size());
  std::shared_lock lock(m_ioMutex);
  ThrowIfDisposed();
  if (m_access != FileAccess::Write) throw NotSupportedException(detail::kStreamNotWritableMessage);

  size_t done = 0;
  // Not capped like Read, since no count is returned: the loop goes on until everything is
  // written. When it throws midway, the bytes already written stay in the file.
  while (done < buffer.size()) {
    ssize_t count =
        ::pwrite(m_fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(position + done));
    if (count < 0) {
      if (errno == EINTR) continue;
      ThrowSystemError("write", m_path, errno);
    }
    done += static_cast<size_t>(count);
  }
}

int64_t FileStorage::Length() const {
  std::shared_lock lock(m_ioMutex);
  ThrowIfDisposed();
  if (m_cache) return static_cast<int64_t>(m_fileData.size());
  struct stat status {};
  if (::fstat(m_fd, &status) != 0) ThrowSystemError("stat", m_path, errno);
  return status.st_size;
}

void FileStorage::SetLength(int64_t length) {
  if (length < 0) throw ArgumentOutOfRangeException(detail::kNegativeNumberMessage, "length");
  // Shared is enough, as the lock guards against Dispose and not against other transfers. Growing
  // the file fills the new part with zero bytes.
  std::shared_lock lock(m_ioMutex);
  ThrowIfDisposed();
  if (m_access != FileAccess::Write) throw NotSupportedException(detail::kStreamNotWritableMessage);
  int result = 0;
  do {
    result = ::ftruncate(m_fd, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  if (result != 0) ThrowSystemError("truncate", m_path, errno);
}

void FileStorage::Flush() {
  // Write hands its bytes straight to the system and this class buffers none, so just the access
  // time is renewed.
  Touch();
}

Result FileStorage::TryReleaseFile(std::chrono::milliseconds delay) {
  // Passes the object and not its path, so a storage the pool has since replaced does not release
  // its successor.
  return FilePool::Release(*this, FilePool::Holder::Bare, delay);
}

Task<void> FileStorage::FlushAsync() {
  return RunOnPool([self = shared_from_this()] { self->Flush(); });
}

Task<Result> FileStorage::TryReleaseFileAsync(std::chrono::milliseconds delay) {
  return RunOnPool([self = shared_from_this(), delay] { return self->TryReleaseFile(delay); });
}

bool FileStorage::IsFileAtPath() const {
  // Cached bytes stand on their own, so a deleted or changed file does not make them stale.
  if (m_cache) return true;
  struct stat status {};
  if (::stat(m_path.c_str(), &status) != 0) return false;
  // A file renamed over the path has another inode and makes this false; one edited in place keeps
  // its inode and stays shared.
  return static_cast<uint64_t>(status.st_dev) == m_device && static_cast<uint64_t>(status.st_ino) == m_inode;
}

void FileStorage::Dispose() noexcept {
  std::unique_lock lock(m_ioMutex);
  // A second call does nothing, so the pool's several ways of closing a storage may overlap.
  if (m_disposed) return;
  m_disposed = true;
  if (m_fd >= 0) ::close(m_fd);  // pwrite leaves nothing buffered, so a close error loses no data
  // Keeps the destructor from closing a number the system may have given to another file by then.
  m_fd = -1;
  // Swapping with an empty vector frees the memory; clear would keep the capacity while holders
  // still own the object.
  std::vector<uint8_t>().swap(m_fileData);
}

// Call with m_ioMutex held; otherwise Dispose could close the file between this check and its use.
void FileStorage::ThrowIfDisposed() const {
  if (m_disposed) throw ObjectDisposedException("Corvane.Core.FileStorage");
}

}  // namespace Corvane
