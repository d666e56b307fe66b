#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Castwell {

/// A player that answered a discovery probe: its endpoint text (ip:port) and advertised name.
struct FoundPlayer {
  std::string Endpoint;
  std::string Name;
};

/// A running discovery probe on one local address; destroying it stops it.
class PlayerProbe {
 public:
  virtual ~PlayerProbe() = default;
};

/// Starts a probe on `localIp`; `onUpdate` receives the probe's whole current list, on the probe's
/// own threads. Throws when the probe cannot start.
using ProbeFactory = std::function<std::unique_ptr<PlayerProbe>(
    const std::string& localIp, std::function<void(std::vector<FoundPlayer>)> onUpdate)>;

/// Lanfind probes for the players' beacon type.
ProbeFactory LanfindProbes();

}  // namespace Castwell
