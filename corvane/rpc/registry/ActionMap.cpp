#include <corvane/rpc/registry/ActionMap.h>

#include <corvane/core/Exceptions.h>

namespace Corvane {

void ActionMap::Add(const std::string& actionKey, const std::shared_ptr<MethodInstance>& methodInstance) {
  std::lock_guard lock(m_mutex);
  if (!m_actionMap.try_emplace(actionKey, methodInstance).second) {
    throw CorvaneException("调用键为" + actionKey + "的函数已存在。");
  }
}

std::shared_ptr<MethodInstance> ActionMap::GetMethodInstance(const std::string& actionKey) const {
  std::lock_guard lock(m_mutex);
  auto found = m_actionMap.find(actionKey);
  return found == m_actionMap.end() ? nullptr : found->second;
}

bool ActionMap::Remove(const std::string& actionKey) {
  std::shared_ptr<MethodInstance> removed;  // released after the lock
  std::lock_guard lock(m_mutex);
  auto found = m_actionMap.find(actionKey);
  if (found == m_actionMap.end()) return false;
  removed = std::move(found->second);
  m_actionMap.erase(found);
  return true;
}

bool ActionMap::Remove(const std::string& actionKey, const MethodInstance& methodInstance) {
  std::shared_ptr<MethodInstance> removed;
  std::lock_guard lock(m_mutex);
  auto found = m_actionMap.find(actionKey);
  if (found == m_actionMap.end() || found->second.get() != &methodInstance) return false;
  removed = std::move(found->second);
  m_actionMap.erase(found);
  return true;
}

std::vector<std::string> ActionMap::ActionKeys() const {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> keys;
  keys.reserve(m_actionMap.size());
  for (const auto& [key, method] : m_actionMap) keys.push_back(key);
  return keys;
}

std::vector<std::shared_ptr<MethodInstance>> ActionMap::GetAllMethodInstances() const {
  std::lock_guard lock(m_mutex);
  std::vector<std::shared_ptr<MethodInstance>> methods;
  methods.reserve(m_actionMap.size());
  for (const auto& [key, method] : m_actionMap) methods.push_back(method);
  return methods;
}

std::vector<std::pair<std::string, std::shared_ptr<MethodInstance>>> ActionMap::Pairs() const {
  std::lock_guard lock(m_mutex);
  return {m_actionMap.begin(), m_actionMap.end()};
}

size_t ActionMap::Count() const {
  std::lock_guard lock(m_mutex);
  return m_actionMap.size();
}

void ActionMap::AddMethods(std::span<const std::shared_ptr<MethodInstance>> methods,
                           const RpcAttributeType& attributeType) {
  std::vector<std::pair<std::string, const MethodInstance*>> added;
  try {
    for (const auto& method : methods) {
      const RpcAttribute* attribute = method->GetAttribute(attributeType);
      if (attribute == nullptr) continue;
      std::string key = attribute->GetInvokenKey(*method);
      Add(key, method);
      added.emplace_back(std::move(key), method.get());
    }
  } catch (...) {
    for (const auto& [key, method] : added) Remove(key, *method);
    throw;
  }
}

void ActionMap::RemoveMethods(std::span<const std::shared_ptr<MethodInstance>> methods,
                              const RpcAttributeType& attributeType) {
  for (const auto& method : methods) {
    if (const RpcAttribute* attribute = method->GetAttribute(attributeType)) {
      Remove(attribute->GetInvokenKey(*method), *method);
    }
  }
}

}  // namespace Corvane
