#include <corvane/rpc/cache/RemoteCacheClient.h>

#include <utility>

#include <corvane/core/Exceptions.h>
#include <corvane/core/tasks/EasyTask.h>

namespace Corvane {

RemoteCacheClient::RemoteCacheClient() = default;

std::shared_ptr<const BytesConverter> RemoteCacheClient::Converter() const {
  std::lock_guard lock(m_mutex);
  return m_converter;
}

void RemoteCacheClient::SetConverter(std::shared_ptr<const BytesConverter> converter) {
  std::lock_guard lock(m_mutex);
  m_converter = std::move(converter);
}

std::chrono::milliseconds RemoteCacheClient::Timeout() const {
  std::lock_guard lock(m_mutex);
  return m_timeout;
}

void RemoteCacheClient::SetTimeout(std::chrono::milliseconds timeout) {
  std::lock_guard lock(m_mutex);
  m_timeout = timeout;
}

std::shared_ptr<const BytesConverter> RemoteCacheClient::RequireConverter() const {
  auto converter = Converter();
  if (!converter) throw InvalidOperationException("没有设置字节转换器。");
  return converter;
}

bool RemoteCacheClient::AddCache(Entry entity) {
  if (!entity) throw ArgumentNullException("entity");
  if (ContainsCache(entity->Key())) return false;
  return SetCache(std::move(entity));
}

template <class F>
auto RemoteCacheClient::OnPool(F work) {
  return EasyTask::Run([self = shared_from_this(), work = std::move(work)]() mutable { return work(*self); });
}

Task<bool> RemoteCacheClient::AddCacheAsync(Entry entity) {
  return OnPool([entity = std::move(entity)](RemoteCacheClient& self) { return self.AddCache(entity); });
}

Task<bool> RemoteCacheClient::SetCacheAsync(Entry entity) {
  return OnPool([entity = std::move(entity)](RemoteCacheClient& self) { return self.SetCache(entity); });
}

Task<RemoteCacheClient::Entry> RemoteCacheClient::GetCacheAsync(std::string key) {
  return OnPool([key = std::move(key)](RemoteCacheClient& self) { return self.GetCache(key); });
}

Task<bool> RemoteCacheClient::ContainsCacheAsync(std::string key) {
  return OnPool([key = std::move(key)](RemoteCacheClient& self) { return self.ContainsCache(key); });
}

Task<bool> RemoteCacheClient::RemoveCacheAsync(std::string key) {
  return OnPool([key = std::move(key)](RemoteCacheClient& self) { return self.RemoveCache(key); });
}

Task<void> RemoteCacheClient::ClearCacheAsync() {
  return OnPool([](RemoteCacheClient& self) { self.ClearCache(); });
}

}  // namespace Corvane
