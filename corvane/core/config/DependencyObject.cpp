#include <corvane/core/config/DependencyObject.h>

#include <utility>

namespace Corvane {

// Replaced and removed values leave the map under the lock but are destroyed after it, since
// their destructors may read this bag.

std::any DependencyObject::GetBox(const void* property) const {
  std::lock_guard lock(m_mutex);
  auto found = m_dp.find(property);
  return found == m_dp.end() ? std::any() : found->second;
}

bool DependencyObject::HasBox(const void* property) const {
  std::lock_guard lock(m_mutex);
  return m_dp.contains(property);
}

void DependencyObject::RemoveBox(const void* property) {
  std::any removed;
  std::lock_guard lock(m_mutex);
  auto found = m_dp.find(property);
  if (found == m_dp.end()) return;
  removed = std::move(found->second);
  m_dp.erase(found);
}

void DependencyObject::SetBox(const void* property, std::any value) {
  std::lock_guard lock(m_mutex);
  std::swap(m_dp[property], value);
}

void DependencyObject::Dispose(bool disposing) {
  std::unordered_map<const void*, std::any> removed;
  {
    std::lock_guard lock(m_mutex);
    removed.swap(m_dp);
  }
  removed.clear();
  DisposableObject::Dispose(disposing);
}

}  // namespace Corvane
