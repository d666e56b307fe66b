#include <corvane/sockets/tcp/SocketClientCollection.h>

namespace Corvane {

size_t SocketClientCollection::Count() const {
  std::lock_guard lock(m_mutex);
  return m_clients.size();
}

std::shared_ptr<ISocketClient> SocketClientCollection::operator[](const std::string& id) const {
  std::shared_ptr<ISocketClient> client;
  TryGetSocketClient(id, client);
  return client;
}

bool SocketClientCollection::TryGetSocketClient(const std::string& id,
                                                std::shared_ptr<ISocketClient>& client) const {
  client.reset();
  if (id.empty()) return false;
  std::lock_guard lock(m_mutex);
  auto found = m_clients.find(id);
  if (found == m_clients.end()) return false;
  client = found->second;
  return true;
}

bool SocketClientCollection::TryAdd(const std::shared_ptr<ISocketClient>& client) {
  return TryAdd(client, [] { return true; }) == AddResult::Added;
}

SocketClientCollection::AddResult SocketClientCollection::TryAdd(const std::shared_ptr<ISocketClient>& client,
                                                                 const std::function<bool()>& admit,
                                                                 bool reserved) {
  if (!client) throw ArgumentNullException("client");
  std::string id = client->ID();
  std::lock_guard lock(m_mutex);
  if (reserved && m_reserved > 0) --m_reserved;
  if (id.empty()) return AddResult::Taken;
  if (!admit()) return AddResult::Refused;
  return m_clients.try_emplace(std::move(id), client).second ? AddResult::Added : AddResult::Taken;
}

bool SocketClientCollection::Reserve(size_t limit) {
  std::lock_guard lock(m_mutex);
  if (m_clients.size() + m_reserved >= limit) return false;
  ++m_reserved;
  return true;
}

void SocketClientCollection::CancelReservation() {
  std::lock_guard lock(m_mutex);
  if (m_reserved > 0) --m_reserved;
}

bool SocketClientCollection::TryRemove(const std::string& id, std::shared_ptr<ISocketClient>& client) {
  client.reset();
  if (id.empty()) return false;
  std::lock_guard lock(m_mutex);
  auto found = m_clients.find(id);
  if (found == m_clients.end()) return false;
  client = std::move(found->second);
  m_clients.erase(found);
  return true;
}

bool SocketClientCollection::TryRemove(const ISocketClient& client) {
  std::shared_ptr<ISocketClient> removed;  // released after the lock
  std::lock_guard lock(m_mutex);
  auto found = m_clients.find(client.ID());
  if (found == m_clients.end() || found->second.get() != &client) return false;
  removed = std::move(found->second);
  m_clients.erase(found);
  return true;
}

SocketClientCollection::RenameResult SocketClientCollection::TryRename(const std::string& oldId,
                                                                       const std::string& newId,
                                                                       const ISocketClient& client,
                                                                       const std::function<void()>& renamed) {
  std::lock_guard lock(m_mutex);
  auto found = m_clients.find(oldId);
  if (found == m_clients.end() || found->second.get() != &client) return RenameResult::NotFound;
  if (m_clients.count(newId) != 0) return RenameResult::Taken;
  auto node = m_clients.extract(found);
  node.key() = newId;
  m_clients.insert(std::move(node));
  renamed();
  return RenameResult::Renamed;
}

std::vector<std::string> SocketClientCollection::GetIDs() const {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> ids;
  ids.reserve(m_clients.size());
  for (const auto& entry : m_clients) ids.push_back(entry.first);
  return ids;
}

std::vector<std::shared_ptr<ISocketClient>> SocketClientCollection::GetClients() const {
  std::lock_guard lock(m_mutex);
  std::vector<std::shared_ptr<ISocketClient>> clients;
  clients.reserve(m_clients.size());
  for (const auto& entry : m_clients) clients.push_back(entry.second);
  return clients;
}

bool SocketClientCollection::SocketClientExist(const std::string& id) const {
  if (id.empty()) return false;
  std::lock_guard lock(m_mutex);
  return m_clients.count(id) != 0;
}

void SocketClientCollection::Exclusive(const std::function<void()>& change) {
  std::lock_guard lock(m_mutex);
  change();
}

}  // namespace Corvane
