#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/sockets/interfaces/ISocketClient.h>

namespace Corvane {

/// A service's table of connections by ID. Every operation is atomic under the table's one lock,
/// which never calls out while held except for the short callbacks named below. Safe to use from
/// any thread.
class SocketClientCollection {
 public:
  enum class AddResult { Added, Taken, Refused };
  enum class RenameResult { Renamed, NotFound, Taken };

  /// The registered connections (reservations not included).
  size_t Count() const;
  /// The connection, or null.
  std::shared_ptr<ISocketClient> operator[](const std::string& id) const;

  /// False with a null result for an empty ID or one that is not in the table.
  bool TryGetSocketClient(const std::string& id, std::shared_ptr<ISocketClient>& client) const;
  /// As above, cast to T; InvalidCastException for a connection of another type.
  template <class T>
  bool TryGetSocketClient(const std::string& id, std::shared_ptr<T>& client) const {
    std::shared_ptr<ISocketClient> found;
    client.reset();
    if (!TryGetSocketClient(id, found)) return false;
    client = Cast<T>(found);
    return true;
  }

  /// Adds under the connection's current ID; false when the ID is taken (or empty).
  bool TryAdd(const std::shared_ptr<ISocketClient>& client);
  /// As TryAdd, when `admit`, called under the table's lock, agrees (else Refused). With
  /// `reserved`, the call spends a reservation, whatever its result.
  AddResult TryAdd(const std::shared_ptr<ISocketClient>& client, const std::function<bool()>& admit,
                   bool reserved = false);

  /// Reserves a place for a connection still in its set-up, when the connections and the places
  /// reserved are fewer than `limit`; false when full. A reserved TryAdd or CancelReservation
  /// gives the place up, so that a connection never counts twice or not at all.
  bool Reserve(size_t limit);
  void CancelReservation();

  /// Removes and returns the entry; false with a null result for an empty or unknown ID.
  bool TryRemove(const std::string& id, std::shared_ptr<ISocketClient>& client);
  template <class T>
  bool TryRemove(const std::string& id, std::shared_ptr<T>& client) {
    std::shared_ptr<ISocketClient> removed;
    client.reset();
    if (!TryRemove(id, removed)) return false;
    client = Cast<T>(removed);
    return true;
  }
  /// Removes `client`, and only it, under the ID it has at that moment; a rename cannot slip in
  /// between, since renames change the ID under the same lock.
  bool TryRemove(const ISocketClient& client);

  /// Moves `client` from `oldId` to `newId` in one step and runs `renamed` under the lock, so that
  /// nobody sees the connection under both IDs or under neither. NotFound when `oldId` is not
  /// `client`'s entry.
  RenameResult TryRename(const std::string& oldId, const std::string& newId, const ISocketClient& client,
                         const std::function<void()>& renamed);

  std::vector<std::string> GetIDs() const;
  std::vector<std::shared_ptr<ISocketClient>> GetClients() const;
  /// False for an empty ID.
  bool SocketClientExist(const std::string& id) const;

  /// Runs `change` under the table's lock, so that no admission check of TryAdd runs meanwhile.
  void Exclusive(const std::function<void()>& change);

 private:
  template <class T>
  static std::shared_ptr<T> Cast(const std::shared_ptr<ISocketClient>& client) {
    auto typed = std::dynamic_pointer_cast<T>(client);
    if (!typed) throw InvalidCastException("连接不是所请求的类型。");
    return typed;
  }

  mutable std::mutex m_mutex;
  std::unordered_map<std::string, std::shared_ptr<ISocketClient>> m_clients;
  size_t m_reserved = 0;
};

}  // namespace Corvane
