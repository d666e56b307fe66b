#pragma once

#include <cstdint>

namespace Corvane {

/// What kind of transfer an event is about. The section kinds are never produced by the engine.
enum class TransferType : int32_t {
  Push = 0,
  Pull = 1,
  SectionPush = 2,
  SectionPull = 4,
  SmallPush = 8,
  SmallPull = 16,
};

/// True for the kinds in which this end serves a file to the peer: Pull, SectionPull, SmallPull.
constexpr bool IsPull(TransferType type) {
  return type == TransferType::Pull || type == TransferType::SectionPull || type == TransferType::SmallPull;
}

}  // namespace Corvane
