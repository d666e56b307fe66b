#include <app/discovery/Probe.h>
#include <app/proxy/PlayerDefaults.h>

#include "views/PlayerDiscovery.h"

namespace Castwell {

namespace {

/// A Lanfind probe whose reports are handed on as found players.
class LanfindProbe : public PlayerProbe {
 public:
  LanfindProbe(const std::string& localIp, std::function<void(std::vector<FoundPlayer>)> onUpdate)
      : m_probe(kPlayerBeaconType, localIp) {
    m_probe.BeaconsUpdated().Add(
        [onUpdate = std::move(onUpdate)](const std::vector<Lanfind::BeaconLocation>& list) {
          std::vector<FoundPlayer> players;
          players.reserve(list.size());
          for (const auto& location : list) players.push_back({location.Address.ToString(), location.Data});
          onUpdate(std::move(players));
        });
    m_probe.Start();
  }
  ~LanfindProbe() override { m_probe.Dispose(); }

 private:
  Lanfind::Probe m_probe;
};

}  // namespace

ProbeFactory LanfindProbes() {
  return [](const std::string& localIp, std::function<void(std::vector<FoundPlayer>)> onUpdate) {
    return std::make_unique<LanfindProbe>(localIp, std::move(onUpdate));
  };
}

}  // namespace Castwell
