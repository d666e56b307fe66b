/*
 * Receives a file's bytes beside its destination and swaps the finished file in by rename. Create
 * claims the path in a process-wide registry before touching the data file, and the stream holds
 * the claim until FinishStream succeeds or Dispose runs, which keeps a second receive to that path
 * waiting or failing. Write places each chunk at the tracked position and lets SaveProgress record
 * where a resume may start. The destructor covers every exit before FinishStream.
 */
#include <corvane/rpc/transfer/CorvaneRpcFileStream.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>

#include <corvane/buffers/serialization/SerializeConvert.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/files/RegularFile.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/rpc/transfer/LocalFiles.h>

namespace Corvane {

namespace {

constexpr const char* kPathBusyText = "保存路径‘{0}’正在接收其他文件。";
constexpr const char* kPositionText = "续传位置超出文件长度。";
constexpr const char* kDisposedName = "Corvane.Rpc.CorvaneRpcFileStream";

constexpr int64_t kDefaultSaveIntervalMs = CorvaneRpcFileStream::kDefaultSaveInterval.count();
std::atomic<int64_t> g_saveIntervalMs{kDefaultSaveIntervalMs};

[[noreturn]] void ThrowSystemError(const char* operation, const std::filesystem::path& path, int error) {
  throw std::filesystem::filesystem_error(operation, path, std::error_code(error, std::system_category()));
}

}  // namespace

/// The claim of one destination path: while it lives, no other stream of the process receives
/// to that path.
class CorvaneRpcFileStream::Destination {
 public:
  // The test and the insert share one lock, so of several waiters only one gets the path. The
  // predicate is tested before sleeping, so a free path is claimed even with a zero wait.
  static std::unique_ptr<Destination> Claim(const std::filesystem::path& path,
                                            std::chrono::milliseconds wait) {
    // The key comes from the text alone, so the file need not exist: "/in/x/../a.bin" and
    // "/in/a.bin" both give "/in/a.bin".
    std::string key = std::filesystem::absolute(path).lexically_normal().native();
    Registry& registry = TheRegistry();
    std::unique_lock lock(registry.Mutex);
    bool free = registry.Freed.wait_for(lock, wait, [&] { return !registry.Busy.contains(key); });
    if (!free) throw CorvaneException(Format(kPathBusyText, {std::string_view(path.native())}));
    registry.Busy.insert(key);
    return std::unique_ptr<Destination>(new Destination(std::move(key)));
  }

  ~Destination() {
    Registry& registry = TheRegistry();
    {
      std::lock_guard lock(registry.Mutex);
      registry.Busy.erase(m_key);
    }
    // Waiters for different paths share this condition variable; waking just one could pick a
    // waiter whose path is still busy.
    registry.Freed.notify_all();
  }
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;

 private:
  struct Registry {
    std::mutex Mutex;
    std::condition_variable Freed;
    std::unordered_set<std::string> Busy;
  };

  // Lives for the process, so that a stream may end while the process exits.
  static Registry& TheRegistry() {
    static Registry& registry = *new Registry;
    return registry;
  }

  explicit Destination(std::string key) : m_key(std::move(key)) {}

  std::string m_key;
};

std::chrono::milliseconds CorvaneRpcFileStream::SaveInterval() {
  return std::chrono::milliseconds(g_saveIntervalMs.load(std::memory_order_relaxed));
}

void CorvaneRpcFileStream::SetSaveInterval(std::chrono::milliseconds interval) {
  g_saveIntervalMs.store(interval.count() < 0 ? 0 : interval.count(), std::memory_order_relaxed);
}

std::filesystem::path CorvaneRpcFileStream::DataPath(const std::filesystem::path& path) {
  std::filesystem::path data = path;
  data += kDataExtension;
  return data;
}

std::filesystem::path CorvaneRpcFileStream::RecordPath(const std::filesystem::path& path) {
  std::filesystem::path record = path;
  record += kRecordExtension;
  return record;
}

// The claim comes before the open, because truncating first could destroy the data of a receive
// still running. If the open throws, the local claim is released on the way out.
std::unique_ptr<CorvaneRpcFileStream> CorvaneRpcFileStream::Create(const std::filesystem::path& path,
                                                                   const CorvaneRpcFileInfo& fileInfo,
                                                                   bool resume,
                                                                   std::chrono::milliseconds pathWait) {
  ThrowIfHoldsNul(path.native());
  if (fileInfo.Position < 0 || fileInfo.Position > fileInfo.Length)
    throw ArgumentOutOfRangeException(kPositionText, "fileInfo");
  std::unique_ptr<Destination> destination = Destination::Claim(path, pathWait);
  struct stat status {};
  int fd = detail::OpenRegularFile(DataPath(path), O_WRONLY | O_CREAT, status);
  if (fileInfo.Position == 0) {
    // A fresh transfer owes nothing to an earlier attempt: its tail and its record would mislead.
    if (::ftruncate(fd, 0) != 0) {
      // close may overwrite errno, so the cause is kept first.
      int error = errno;
      ::close(fd);
      ThrowSystemError("truncate", DataPath(path), error);
    }
    std::error_code ignored;
    std::filesystem::remove(RecordPath(path), ignored);
  }
  return std::unique_ptr<CorvaneRpcFileStream>(
      new CorvaneRpcFileStream(std::move(destination), path, fd, fileInfo, resume));
}

CorvaneRpcFileStream::CorvaneRpcFileStream(std::unique_ptr<Destination> destination,
                                           std::filesystem::path path, int fd, CorvaneRpcFileInfo fileInfo,
                                           bool resume)
    : m_destination(std::move(destination)),
      m_path(std::move(path)),
      m_fd(fd),
      m_fileInfo(std::move(fileInfo)),
      m_position(m_fileInfo.Position),
      m_resume(resume) {}

CorvaneRpcFileStream::~CorvaneRpcFileStream() {
  Dispose();
}

void CorvaneRpcFileStream::Write(std::span<const uint8_t> data) {
  if (m_fd < 0) throw ObjectDisposedException(kDisposedName);
  // Position stays within 0..Length, so the subtraction cannot go negative. With Length 1000 and
  // position 900, 100 bytes pass, while 101 throw before anything is written.
  if (static_cast<int64_t>(data.size()) > m_fileInfo.Length - m_position)
    throw CorvaneException(kLengthMismatchText);
  size_t done = 0;
  while (done < data.size()) {
    // pwrite may take fewer bytes than asked, so the loop goes on from done. m_position moves only
    // after the whole chunk; a failure midway leaves it at the chunk's start.
    ssize_t count =
        ::pwrite(m_fd, data.data() + done, data.size() - done, static_cast<off_t>(m_position + done));
    if (count < 0) {
      if (errno == EINTR) continue;
      ThrowSystemError("write", DataPath(m_path), errno);
    }
    done += static_cast<size_t>(count);
  }
  m_position += static_cast<int64_t>(data.size());
  // Must stay ahead of the next line: for a 100-byte chunk written at 400, a record saved here
  // says 400, though the data already reaches 500.
  SaveProgress();
  m_fileInfo.Position = m_position;
}

void CorvaneRpcFileStream::SaveProgress() {
  if (!m_resume) return;
  auto now = std::chrono::steady_clock::now();
  if (m_saved && now - m_lastSave <= SaveInterval()) return;
  try {
    ReplaceFileContent(RecordPath(m_path), SerializeConvert::ToJson(m_fileInfo));
  } catch (...) {
    // A record that could not be saved costs a later resume, never this transfer.
  }
  // Set after a failed save too, so the next try waits for the interval instead of coming with
  // every chunk.
  m_saved = true;
  m_lastSave = now;
}

void CorvaneRpcFileStream::FinishStream() {
  if (m_fd < 0) throw ObjectDisposedException(kDisposedName);
  if (m_position != m_fileInfo.Length) throw CorvaneException(kLengthMismatchText);
  std::filesystem::path data = DataPath(m_path);
  // A resumed transfer keeps what the data file held, which may reach past Length: 1200 old bytes
  // for a Length of 1000 are cut to 1000.
  if (::ftruncate(m_fd, static_cast<off_t>(m_fileInfo.Length)) != 0)
    ThrowSystemError("truncate", data, errno);
  // The descriptor becomes -1 before the result is looked at, so Dispose cannot close the same
  // number twice. Closing ahead of the rename lets a late write error keep the old file at P.
  if (::close(std::exchange(m_fd, -1)) != 0) ThrowSystemError("close", data, errno);
  std::filesystem::rename(data, m_path);
  std::error_code ignored;
  std::filesystem::remove(RecordPath(m_path), ignored);
  // Released last, since a waiting receive may open the same data file once the claim is gone.
  m_destination.reset();
}

void CorvaneRpcFileStream::Dispose() noexcept {
  if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
  m_destination.reset();
}

}  // namespace Corvane
