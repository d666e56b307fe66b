/*
 * Keeps a map from normalized path to open FileStorage and counts who holds each one. Getters go
 * through Acquire, which finds or opens the storage and lets Share check its mode and count the
 * holder. Releases end in ReleaseLocked, which drops a storage from the map once its count reaches
 * zero. A count has two parts, the total and the share held by views; the difference is the bare
 * references, which a repeating sweep takes back from idle storages. Counts and map change under
 * m_mutex, while opening, loading and most disposing happen outside it.
 */
#include <corvane/core/files/FilePool.h>

#include <system_error>

#include <corvane/core/Exceptions.h>
#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/core/results/StringResStore.h>
#include <corvane/core/utility/StringExtension.h>

namespace Corvane {

namespace {

constexpr const char* kEmptyPath = "“path”不能为 null 或空。";
constexpr const char* kBadCharacters = "路径中具有非法字符。";
constexpr const char* kLoadedForWrite = "该路径的文件已经被加载为仅写入模式。";
constexpr const char* kLoadedForRead = "该路径的文件已经被加载为仅读取模式。";
constexpr const char* kLoadedOtherwise = "该路径的文件已经被加载为其他模式。";
constexpr const char* kFileNotExists = "文件‘{0}’不存在。";
constexpr const char* kReleased = "流成功释放。";
constexpr const char* kReleasedLater = "如果在{0}ms后引用仍然为0的话，即被释放。";

// The cleanup is by text alone: "/data/./a/../b.txt" becomes "/data/b.txt". Links are not
// resolved, so two link names of one file give two keys.
std::string KeyOf(const std::filesystem::path& path) {
  return std::filesystem::absolute(path).lexically_normal().string();
}

// Success, because a path that is not pooled has nothing left to release.
Result NotPooled(const std::string& key) {
  return Result(ResultCode::Success, StringResStore::GetDescription(CorvaneStatus::StreamNotFind, {key}));
}

}  // namespace

FilePool& FilePool::Default() {
  // The shared_ptr itself is leaked on purpose of lifetime: no destructor runs at exit, so code
  // running during static destruction can still use the pool.
  static auto* pool = new std::shared_ptr<FilePool>(Create());
  return **pool;
}

std::shared_ptr<FilePool> FilePool::Create(FilePoolOptions options) {
  std::shared_ptr<FilePool> pool(new FilePool(options));
  // Needs a finished shared_ptr: inside the constructor weak_from_this would still be empty and
  // the timer could not find the pool.
  pool->ScheduleSweep();
  return pool;
}

void FilePool::CheckPath(const std::filesystem::path& path) {
  if (path.empty()) throw ArgumentException(kEmptyPath, "path");
  // The system would stop reading the name at the NUL and open another file.
  if (path.native().find('\0') != std::string::npos) throw ArgumentException(kBadCharacters, "path");
}

FilePool::FilePool(FilePoolOptions options) : m_options(options) {}

FilePool::~FilePool() {
  TimerService::Default().Cancel(m_sweepTimer);
  // No lock is taken: timer callbacks must first turn a weak_ptr into an owner, which fails once
  // the last owner is gone.
  for (auto& entry : m_storages) entry.second->Dispose();
}

std::shared_ptr<FileStorage> FilePool::GetFileStorageForRead(const std::filesystem::path& path) {
  return Acquire(path, FileAccess::Read, Holder::Bare);
}

std::shared_ptr<FileStorage> FilePool::GetFileStorageForWrite(const std::filesystem::path& path) {
  return Acquire(path, FileAccess::Write, Holder::Bare);
}

std::unique_ptr<FileStorageReader> FilePool::GetReader(const std::filesystem::path& path) {
  // Holder::View makes Count raise both counters, which marks the reference as one the sweep must
  // leave alone.
  return std::make_unique<FileStorageReader>(Acquire(path, FileAccess::Read, Holder::View),
                                             detail::PoolCountedView{});
}

std::unique_ptr<FileStorageWriter> FilePool::GetWriter(const std::filesystem::path& path) {
  return std::make_unique<FileStorageWriter>(Acquire(path, FileAccess::Write, Holder::View),
                                             detail::PoolCountedView{});
}

std::unique_ptr<FileStorageStream> FilePool::GetFileStorageStream(const std::filesystem::path& path) {
  return std::make_unique<FileStorageStream>(Acquire(path, FileAccess::Write, Holder::View),
                                             detail::PoolCountedView{});
}

std::shared_ptr<FileStorage> FilePool::Acquire(const std::filesystem::path& path, FileAccess access,
                                               Holder holder) {
  CheckPath(path);
  std::string key = KeyOf(path);
  {
    std::lock_guard lock(m_mutex);
    if (auto pooled = FindLive(key)) return Share(pooled, access, holder);
  }
  // Opened outside the lock, since the system may be slow to open a file; the first storage
  // pooled for the path wins, and a losing one closes as it goes.
  auto opened = FileStorage::Open(weak_from_this(), key, access, m_options.AccessTimeout);
  // `opened` is declared before this lock, so a losing storage is closed after the mutex has been
  // released.
  std::lock_guard lock(m_mutex);
  // Looked up again because another thread may have pooled the path while the lock was free.
  auto pooled = FindLive(key);
  if (!pooled) pooled = m_storages.emplace(key, opened).first->second;
  return Share(pooled, access, holder);
}

std::shared_ptr<FileStorage> FilePool::Share(const std::shared_ptr<FileStorage>& storage, FileAccess access,
                                             Holder holder) {
  // Checked before counting, so a refused caller leaves the count as it was.
  if (storage->GetFileAccess() != access) {
    throw CorvaneException(access == FileAccess::Read ? kLoadedForWrite : kLoadedForRead);
  }
  Count(*storage, holder, 1);
  return storage;
}

std::shared_ptr<FileStorage> FilePool::FindLive(const std::string& key) {
  auto found = m_storages.find(key);
  if (found == m_storages.end()) return nullptr;
  if (found->second->IsFileAtPath()) return found->second;
  // Erasing drops just the pool's ownership. Holders keep the old storage, and their later
  // releases no longer match the map entry.
  m_storages.erase(found);
  return nullptr;
}

void FilePool::LoadFileForCacheRead(const std::filesystem::path& path) {
  CheckPath(path);
  std::string key = KeyOf(path);
  {
    std::lock_guard lock(m_mutex);
    if (auto pooled = FindLive(key)) {
      // Loading a path that is already cached does nothing; the bytes are not read again.
      if (pooled->Cache()) return;
      throw CorvaneException(kLoadedOtherwise);
    }
  }
  std::error_code error;
  if (!std::filesystem::exists(key, error)) {
    throw CorvaneException(Format(kFileNotExists, {key}));
  }
  // Read outside the lock: a big file would stall every other user of the pool.
  auto storage = FileStorage::Load(weak_from_this(), key, m_options.AccessTimeout);
  std::lock_guard lock(m_mutex);
  // Whoever pooled the path during the read wins, and the bytes loaded here are dropped. No holder
  // is counted, so a cached storage starts at 0.
  if (!FindLive(key)) m_storages.emplace(key, std::move(storage));
}

Result FilePool::TryReleaseFile(const std::filesystem::path& path, std::chrono::milliseconds delay) {
  if (path.empty())
    return Result(ResultCode::Error, StringResStore::GetDescription(CorvaneStatus::ArgumentNull, {"path"}));
  std::string key = KeyOf(path);
  std::unique_lock lock(m_mutex);
  // Searched directly and not through FindLive, so a storage whose file has since been deleted can
  // still be released by its path.
  auto found = m_storages.find(key);
  if (found == m_storages.end()) return NotPooled(key);
  return ReleaseLocked(lock, found->second, Holder::Bare, delay);
}

Result FilePool::Release(FileStorage& storage, Holder holder, std::chrono::milliseconds delay) {
  // `pool` is declared before the lock, so the mutex is unlocked before this owner, possibly the
  // last, lets the pool go.
  if (auto pool = storage.m_pool.lock()) {
    std::unique_lock lock(pool->m_mutex);
    auto found = pool->m_storages.find(storage.Path().string());
    // The object is compared, not just the path: after a replaced file was reopened under the same
    // key, an old holder must not take a reference from the new storage.
    if (found != pool->m_storages.end() && found->second.get() == &storage) {
      return pool->ReleaseLocked(lock, found->second, holder, delay);
    }
  }
  return NotPooled(storage.Path().string());
}

Result FilePool::ReleaseLocked(
    std::unique_lock<std::mutex>& lock,
    std::shared_ptr<FileStorage> storage,  // NOLINT(performance-unnecessary-value-param)
    Holder holder, std::chrono::milliseconds delay) {
  std::string key = storage->Path().string();
  // A bare release beyond the bare references gives back one the sweep already took (or one never
  // taken); the views still reading or writing keep their file.
  bool absorbed = holder == Holder::Bare && storage->m_viewReferences > 0 && BareReferences(*storage) <= 0;
  // With a total of 1 held by one view, a bare release is absorbed: `left` stays 1 and the caller
  // gets Error. With a total of 2 and one view, it drops to 1, which still reports Error but gives
  // the bare reference back.
  int32_t left = absorbed ? storage->Reference() : Count(*storage, holder, -1);
  if (left > 0) {
    return Result(ResultCode::Error,
                  StringResStore::GetDescription(CorvaneStatus::StreamReferencing, {key, left}));
  }
  if (delay < std::chrono::milliseconds(1)) {
    m_storages.erase(key);
    // Dispose waits for running reads and writes of this storage, so the pool is unlocked first;
    // the entry is already gone, and no getter can find it.
    lock.unlock();
    storage->Dispose();
    return Result(ResultCode::Success, kReleased);
  }
  // The storage stays in the map meanwhile, so a getter can take it again and thereby cancel the
  // closing.
  ReleaseLater(storage, delay);
  return Result(ResultCode::Success, Format(kReleasedLater, {delay.count()}));
}

void FilePool::AdoptView(FileStorage& storage) {
  auto pool = storage.m_pool.lock();
  if (!pool) return;
  std::lock_guard lock(pool->m_mutex);
  auto found = pool->m_storages.find(storage.Path().string());
  if (found == pool->m_storages.end() || found->second.get() != &storage) return;
  // The sweep may have taken the adopted reference already; the view needs one of its own.
  if (BareReferences(storage) <= 0) Count(storage, Holder::Bare, 1);
  ++storage.m_viewReferences;
}

void FilePool::ReleaseLater(const std::shared_ptr<FileStorage>& storage, std::chrono::milliseconds delay) {
  // Weak pointers keep the waiting timer from prolonging the life of the pool or the storage.
  TimerService::Default().Schedule(delay, [pool = weak_from_this(), weak = std::weak_ptr(storage)] {
    auto self = pool.lock();
    auto storage = weak.lock();
    if (self && storage) self->RemoveIfUnused(storage);
  });
}

void FilePool::RemoveIfUnused(const std::shared_ptr<FileStorage>& storage) {
  {
    std::lock_guard lock(m_mutex);
    auto found = m_storages.find(storage->Path().string());
    // The path may by now be released, reopened as another object or in use again; in each case
    // the storage is left alone.
    if (found == m_storages.end() || found->second != storage || storage->Reference() != 0) return;
    m_storages.erase(found);
  }
  storage->Dispose();
}

int32_t FilePool::Count(FileStorage& storage, Holder holder, int32_t delta) {
  if (holder == Holder::View) storage.m_viewReferences += delta;
  // fetch_add returns the value before the change, so `delta` is added to give the new count.
  // Callers hold the pool's lock, which keeps the total and the view count in step.
  return storage.m_reference.fetch_add(delta, std::memory_order_acq_rel) + delta;
}

int32_t FilePool::BareReferences(const FileStorage& storage) {
  return storage.Reference() - storage.m_viewReferences;
}

int32_t FilePool::GetReferenceCount(const std::filesystem::path& path) const {
  if (path.empty()) return 0;
  std::lock_guard lock(m_mutex);
  auto found = m_storages.find(path.string());
  return found == m_storages.end() ? 0 : found->second->Reference();
}

std::vector<std::string> FilePool::GetAllPaths() const {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> paths;
  paths.reserve(m_storages.size());
  for (const auto& entry : m_storages) paths.push_back(entry.first);
  return paths;
}

void FilePool::ScheduleSweep() {
  auto id = TimerService::Default().Schedule(m_options.SweepInterval, [pool = weak_from_this()] {
    if (auto self = pool.lock()) {
      // The next round is scheduled before this one runs, so a sweep that throws does not end the
      // series.
      self->ScheduleSweep();
      self->Sweep();
    }
  });
  std::lock_guard lock(m_mutex);
  m_sweepTimer = id;
}

void FilePool::Sweep() {
  auto now = FileStorage::Clock::now();
  std::vector<std::shared_ptr<FileStorage>> idle;
  {
    std::lock_guard lock(m_mutex);
    for (auto entry = m_storages.begin(); entry != m_storages.end();) {
      FileStorage& storage = *entry->second;
      // A live view's reference is never taken: it would close the file under a transfer or logger.
      bool onlyViews = storage.m_viewReferences > 0 && BareReferences(storage) <= 0;
      bool expired = now - storage.AccessTime() > storage.AccessTimeout();
      // Takes one bare reference per round: an idle storage with two goes to 1 now and closes in a
      // later round if still idle. A cached file with no holder goes from 0 to -1 and leaves at
      // once.
      if (expired && !onlyViews && Count(storage, Holder::Bare, -1) <= 0) {
        idle.push_back(std::move(entry->second));
        entry = m_storages.erase(entry);
      } else {
        ++entry;
      }
    }
  }
  // Disposed after unlocking, since each call may wait for a transfer in progress.
  for (auto& storage : idle) storage->Dispose();
}

}  // namespace Corvane
