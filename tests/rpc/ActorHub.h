#pragma once
// A service with several client connections, in memory: each client is a ServedPair's client
// end, joined to its own service-end actor, and the service ends find each other by ID, as the
// connections of one service do.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <corvane/rpc/routing/PackageRouterEventArgs.h>

#include "ActorServers.h"

namespace Corvane::Testing {

class ActorHub {
 public:
  using RoutingHandler = std::function<void(RpcActor& actor, PackageRouterEventArgs& e)>;

  /// Handshakes a client under each of `admitted`; the connections `unverified` have their ID but
  /// never handshake. Routing is refused until SetRouting.
  explicit ActorHub(const std::vector<std::string>& admitted,
                    const std::vector<std::string>& unverified = {}) {
    for (const auto& id : admitted) Add(id);
    for (const auto& id : unverified) Add(id).Service.Actor->SetID(id);
    for (const auto& pair : m_pairs) {
      ActorPair::Update(pair->Service, [services = m_services](RpcActorCallbacks& callbacks) {
        callbacks.OnFindRpcActor = [services](const std::string& id) -> std::shared_ptr<RpcActor> {
          for (const auto& weak : *services) {
            auto actor = weak.lock();
            if (actor && actor->ID() == id) return actor;
          }
          return nullptr;
        };
      });
    }
    for (const auto& id : admitted) Pair(id).Handshake(id);
  }
  ~ActorHub() {
    // Every wire stops before any end goes, since one connection's receive path sends on another.
    for (const auto& pair : m_pairs) {
      pair->ToService().Stop();
      pair->ToClient().Stop();
    }
  }

  /// The connection whose client was given `id`.
  ServedPair& Pair(const std::string& id) {
    auto found =
        std::find_if(m_pairs.begin(), m_pairs.end(), [&](const auto& pair) { return pair->Id == id; });
    return **found;
  }
  RpcActor& Client(const std::string& id) { return *Pair(id).Client.Actor; }

  /// The service's routing check, on every connection.
  void SetRouting(RoutingHandler handler) {
    for (const auto& pair : m_pairs)
      ActorPair::Update(pair->Service, [&](RpcActorCallbacks& callbacks) { callbacks.OnRouting = handler; });
  }

 private:
  struct NamedPair : ServedPair {
    std::string Id;
  };

  NamedPair& Add(const std::string& id) {
    m_pairs.push_back(std::make_unique<NamedPair>());
    m_pairs.back()->Id = id;
    m_services->push_back(m_pairs.back()->Service.Actor);
    return *m_pairs.back();
  }

  // Fixed once the hub is built; the lookups of the service ends share it.
  std::shared_ptr<std::vector<std::weak_ptr<RpcActor>>> m_services =
      std::make_shared<std::vector<std::weak_ptr<RpcActor>>>();
  std::vector<std::unique_ptr<NamedPair>> m_pairs;
};

}  // namespace Corvane::Testing
