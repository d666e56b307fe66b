#include <app/discovery/BeaconLocation.h>

#include <functional>

namespace Lanfind {

const IPEndPointComparer IPEndPointComparer::Instance{};

int IPEndPointComparer::Compare(const Corvane::IPEndPoint& a, const Corvane::IPEndPoint& b) const {
  int byAddress = a.Address.compare(b.Address);
  if (byAddress != 0) return byAddress < 0 ? -1 : 1;
  if (a.Port == b.Port) return 0;
  return a.Port > b.Port ? -1 : 1;
}

}  // namespace Lanfind

size_t std::hash<Lanfind::BeaconLocation>::operator()(
    const Lanfind::BeaconLocation& location) const noexcept {
  size_t hash = std::hash<std::string>{}(location.Address.Address);
  return hash ^
         (std::hash<int32_t>{}(location.Address.Port) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2));
}
