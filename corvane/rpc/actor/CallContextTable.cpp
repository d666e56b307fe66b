#include <corvane/rpc/actor/CallContextTable.h>

#include <utility>

namespace Corvane {

bool CallContextTable::Add(const CallKey& key, const std::shared_ptr<CorvaneRpcCallContext>& context) {
  std::lock_guard lock(m_mutex);
  return m_contexts.try_emplace(key, context).second;
}

void CallContextTable::Remove(const CallKey& key, const CorvaneRpcCallContext& context) {
  std::shared_ptr<CorvaneRpcCallContext> removed;  // released after the lock
  std::lock_guard lock(m_mutex);
  auto entry = m_contexts.find(key);
  if (entry == m_contexts.end() || entry->second.get() != &context) return;
  removed = std::move(entry->second);
  m_contexts.erase(entry);
}

bool CallContextTable::Cancel(const CallKey& key) {
  std::shared_ptr<CorvaneRpcCallContext> context;
  {
    std::lock_guard lock(m_mutex);
    auto entry = m_contexts.find(key);
    if (entry == m_contexts.end()) return false;
    context = entry->second;
  }
  return context->TryCancel();
}

void CallContextTable::CancelAll() {
  std::map<CallKey, std::shared_ptr<CorvaneRpcCallContext>> contexts;
  {
    std::lock_guard lock(m_mutex);
    contexts.swap(m_contexts);
  }
  for (auto& [key, context] : contexts) context->TryCancel();
}

}  // namespace Corvane
