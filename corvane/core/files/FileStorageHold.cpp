#include <corvane/core/files/FileStorageHold.h>

#include <corvane/core/Exceptions.h>
#include <corvane/core/files/FilePool.h>

namespace Corvane {

FileStorageHold::FileStorageHold(std::shared_ptr<FileStorage> storage, detail::PoolCountedView)
    : m_storage(std::move(storage)) {
  if (!m_storage) throw ArgumentNullException("fileStorage");
}

FileStorageHold::FileStorageHold(std::shared_ptr<FileStorage> storage)
    : FileStorageHold(std::move(storage), detail::PoolCountedView{}) {
  FilePool::AdoptView(*m_storage);
}

FileStorage& FileStorageHold::Use(const char* owner) const {
  if (Released()) throw ObjectDisposedException(owner);
  return *m_storage;
}

int32_t FileStorageHold::ReadAt(int64_t& position, std::span<uint8_t> buffer, const char* owner) const {
  int32_t count = Use(owner).Read(position, buffer);
  position += count;
  return count;
}

void FileStorageHold::WriteAt(int64_t& position, std::span<const uint8_t> buffer, const char* owner) const {
  Use(owner).Write(position, buffer);
  position += static_cast<int64_t>(buffer.size());
}

bool FileStorageHold::Release() noexcept {
  if (m_released.exchange(true, std::memory_order_acq_rel)) return false;
  try {
    FilePool::Release(*m_storage, FilePool::Holder::View, std::chrono::milliseconds::zero());
  } catch (...) {
    // Giving a reference back never fails the holder.
  }
  return true;
}

}  // namespace Corvane
