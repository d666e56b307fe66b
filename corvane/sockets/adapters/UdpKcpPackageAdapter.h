#pragma once

#include <corvane/sockets/adapters/NormalUdpDataHandlingAdapter.h>

namespace Corvane {

/// Behaves exactly as the pass-through adapter; it does no reliable-delivery processing.
class UdpKcpPackageAdapter : public NormalUdpDataHandlingAdapter {};

}  // namespace Corvane
