#pragma once

#include <corvane/buffers/packages/RouterPackage.h>

namespace Corvane {

/// A ping, as request (-2, status 0) and reply (-1002): a routable wait record with no fields of
/// its own. The reply's status is 1 (answered), 6 (the service refused to route it) or 16 (no
/// client has the target ID).
class WaitPingPackage final : public WaitRouterPackage {};

}  // namespace Corvane
