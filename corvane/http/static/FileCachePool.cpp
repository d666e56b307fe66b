#include <corvane/http/static/FileCachePool.h>

#include <fstream>
#include <iterator>

#include <corvane/core/collections/LockScope.h>
#include <corvane/http/messages/HttpText.h>
#include <corvane/http/static/DirectoryWatcher.h>

namespace Corvane {
namespace fs = std::filesystem;

struct FileCachePool::Folder {
  std::string Path;  // as registered
  fs::path Root;
  std::string Prefix;
  std::string Filter;
  InsertHandler Handler;
  std::chrono::milliseconds Timeout{0};
  std::set<std::string> Keys;  // under the pool's lock
  std::unique_ptr<detail::DirectoryWatcher> Watcher;
};

namespace {

bool IsRealDirectory(const fs::directory_entry& entry) {
  std::error_code error;
  return entry.is_directory(error) && !entry.is_symlink(error);
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const fs::path& file) {
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::string KeyBase(const std::string& prefix) {
  std::string base = prefix;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/";
}

bool IsBelow(const std::string& key, const std::string& directoryKey) {
  return key.size() > directoryKey.size() && key.compare(0, directoryKey.size(), directoryKey) == 0 &&
         key[directoryKey.size()] == '/';
}

}  // namespace

FileCachePool::~FileCachePool() {
  Clear();
}

void FileCachePool::Dispose(bool disposing) {
  Clear();
  DisposableObject::Dispose(disposing);
}

bool FileCachePool::Empty() const {
  ReadLock lock(m_lock);
  return m_entries.empty();
}

int32_t FileCachePool::Size() const {
  ReadLock lock(m_lock);
  return static_cast<int32_t>(m_entries.size());
}

bool FileCachePool::Add(const std::string& key, Bytes value, std::chrono::milliseconds timeout) {
  WriteLock lock(m_lock);
  m_entries[key] = MemCacheEntry{std::move(value), timeout};
  return true;
}

bool FileCachePool::Add(const std::string& key, std::vector<uint8_t> value,
                        std::chrono::milliseconds timeout) {
  return Add(key, std::make_shared<const std::vector<uint8_t>>(std::move(value)), timeout);
}

FileCachePool::Bytes FileCachePool::Find(const std::string& key) const {
  ReadLock lock(m_lock);
  auto found = m_entries.find(key);
  return found == m_entries.end() ? nullptr : found->second.Value;
}

bool FileCachePool::Find(const std::string& key, Bytes& data) const {
  data = Find(key);
  return data != nullptr;
}

bool FileCachePool::Remove(const std::string& key) {
  WriteLock lock(m_lock);
  return m_entries.erase(key) > 0;
}

std::string FileCachePool::KeyOf(const fs::path& root, const std::string& prefix, const fs::path& file) {
  std::string key = KeyBase(prefix);
  bool first = true;
  for (const auto& name : file.lexically_relative(root)) {
    if (!first) key += '/';
    key += HttpText::PercentDecode(name.string());
    first = false;
  }
  return key;
}

bool FileCachePool::InsertPath(const std::string& path, const std::string& prefix, const std::string& filter,
                               std::chrono::milliseconds timeout, InsertHandler handler) {
  if (!handler) {
    handler = [](FileCachePool& pool, const std::string& key, Bytes value,
                 std::chrono::milliseconds lifetime) { return pool.Add(key, std::move(value), lifetime); };
  }
  RemovePath(path);
  auto folder = std::make_shared<Folder>();
  folder->Path = path;
  folder->Root = fs::path(path).lexically_normal();
  folder->Prefix = prefix;
  folder->Filter = filter;
  folder->Handler = std::move(handler);
  folder->Timeout = timeout;
  {
    WriteLock lock(m_lock);
    m_folders[path] = folder;
  }
  // The watch comes first, so a file written while the folder loads is not missed.
  StartWatcher(folder);
  return LoadTree(folder, folder->Root);
}

void FileCachePool::StartWatcher(const std::shared_ptr<Folder>& folder) {
  std::weak_ptr<Folder> weak = folder;
  auto current = [this, weak]() -> std::shared_ptr<Folder> {
    auto folder = weak.lock();
    return folder && FindFolder(folder->Path) == folder ? folder : nullptr;
  };
  detail::DirectoryWatcher::Events events;
  events.FileChanged = [this, current](const fs::path& file) {
    if (auto folder = current()) InsertFile(folder, file);
  };
  events.FileRemoved = [this, current](const fs::path& file) {
    if (auto folder = current()) RemoveFile(folder, file);
  };
  events.DirectoryAppeared = [this, current](const fs::path& directory) {
    if (auto folder = current()) LoadTree(folder, directory);
  };
  events.DirectoryRemoved = [this, current](const fs::path& directory) {
    if (auto folder = current()) RemoveTree(folder, directory);
  };
  events.Overflowed = [this, current] {
    if (auto folder = current()) Reload(folder);
  };
  auto watcher = detail::DirectoryWatcher::Start(folder->Root, folder->Filter, std::move(events));
  WriteLock lock(m_lock);
  folder->Watcher = std::move(watcher);
}

bool FileCachePool::LoadTree(const std::shared_ptr<Folder>& folder, const fs::path& directory) {
  std::error_code error;
  fs::directory_iterator it(directory, error);
  if (error) return false;
  bool complete = true;
  std::vector<fs::path> subdirectories;
  for (fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return false;
    if (IsRealDirectory(*it)) {
      subdirectories.push_back(it->path());
    } else if (!InsertFile(folder, it->path())) {
      complete = false;
    }
  }
  if (error) return false;
  for (const auto& subdirectory : subdirectories) complete = LoadTree(folder, subdirectory) && complete;
  return complete;
}

bool FileCachePool::InsertFile(const std::shared_ptr<Folder>& folder, const fs::path& file) {
  auto bytes = ReadWholeFile(file);
  if (!bytes) return false;
  const auto key = KeyOf(folder->Root, folder->Prefix, file);
  try {
    if (!folder->Handler(*this, key, std::make_shared<const std::vector<uint8_t>>(std::move(*bytes)),
                         folder->Timeout)) {
      return false;
    }
  } catch (...) {
    return false;
  }
  WriteLock lock(m_lock);
  folder->Keys.insert(key);
  return true;
}

void FileCachePool::RemoveFile(const std::shared_ptr<Folder>& folder, const fs::path& file) {
  const auto key = KeyOf(folder->Root, folder->Prefix, file);
  WriteLock lock(m_lock);
  if (folder->Keys.erase(key) > 0) m_entries.erase(key);
}

void FileCachePool::RemoveTree(const std::shared_ptr<Folder>& folder, const fs::path& directory) {
  const auto directoryKey = KeyOf(folder->Root, folder->Prefix, directory);
  WriteLock lock(m_lock);
  for (auto it = folder->Keys.begin(); it != folder->Keys.end();) {
    if (IsBelow(*it, directoryKey)) {
      m_entries.erase(*it);
      it = folder->Keys.erase(it);
    } else {
      ++it;
    }
  }
}

void FileCachePool::Reload(const std::shared_ptr<Folder>& folder) {
  {
    WriteLock lock(m_lock);
    for (const auto& key : folder->Keys) m_entries.erase(key);
    folder->Keys.clear();
  }
  LoadTree(folder, folder->Root);
}

std::shared_ptr<FileCachePool::Folder> FileCachePool::FindFolder(const std::string& path) const {
  ReadLock lock(m_lock);
  auto found = m_folders.find(path);
  return found == m_folders.end() ? nullptr : found->second;
}

bool FileCachePool::FindPath(const std::string& path) const {
  return FindFolder(path) != nullptr;
}

std::shared_ptr<FileCachePool::Folder> FileCachePool::TakeFolder(const std::string& path) {
  WriteLock lock(m_lock);
  auto found = m_folders.find(path);
  if (found == m_folders.end()) return nullptr;
  auto folder = std::move(found->second);
  m_folders.erase(found);
  for (const auto& key : folder->Keys) m_entries.erase(key);
  folder->Keys.clear();
  return folder;
}

bool FileCachePool::RemovePath(const std::string& path) {
  auto folder = TakeFolder(path);
  if (!folder) return false;
  // The watcher's thread takes the lock too, so it is stopped outside it.
  std::unique_ptr<detail::DirectoryWatcher> watcher;
  {
    WriteLock lock(m_lock);
    watcher = std::move(folder->Watcher);
  }
  watcher.reset();
  // A notification that was being handled as the folder left may have stored a file since.
  WriteLock lock(m_lock);
  for (const auto& key : folder->Keys) m_entries.erase(key);
  folder->Keys.clear();
  return true;
}

void FileCachePool::Clear() {
  std::vector<std::string> paths;
  {
    ReadLock lock(m_lock);
    for (const auto& [path, folder] : m_folders) paths.push_back(path);
  }
  for (const auto& path : paths) RemovePath(path);
  WriteLock lock(m_lock);
  m_entries.clear();
}

}  // namespace Corvane
