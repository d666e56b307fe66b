#include <corvane/rpc/transfer/FileOperator.h>

#include <utility>

namespace Corvane {

TransferFlags FileOperator::Flags() const {
  std::lock_guard lock(m_mutex);
  return m_flags;
}

void FileOperator::SetFlags(TransferFlags flags) {
  std::lock_guard lock(m_mutex);
  m_flags = flags;
}

std::optional<std::string> FileOperator::SavePath() const {
  std::lock_guard lock(m_mutex);
  return m_savePath;
}

void FileOperator::SetSavePath(std::optional<std::string> path) {
  std::lock_guard lock(m_mutex);
  m_savePath = std::move(path);
}

std::optional<std::string> FileOperator::ResourcePath() const {
  std::lock_guard lock(m_mutex);
  return m_resourcePath;
}

void FileOperator::SetResourcePath(std::optional<std::string> path) {
  std::lock_guard lock(m_mutex);
  m_resourcePath = std::move(path);
}

}  // namespace Corvane
