#include <stdexcept>

#include "views/PlayerDiscovery.h"

namespace Castwell {

ProbeFactory LanfindProbes() {
  return
      [](const std::string&, std::function<void(std::vector<FoundPlayer>)>) -> std::unique_ptr<PlayerProbe> {
        throw std::runtime_error("局域网发现不可用");
      };
}

}  // namespace Castwell
