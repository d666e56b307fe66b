#pragma once
// Sends on any CorvaneRpc engine that report failure instead of throwing it.

#include <cstdint>
#include <span>

#include <corvane/core/Task.h>
#include <corvane/rpc/actor/IRpcActorSender.h>

namespace Corvane {

/// Sends and returns true, or false when the send failed (the failure is dropped).
bool TrySend(IRpcActorSender& actor, int16_t protocol, std::span<const uint8_t> payload = {});
/// Sends from the worker pool; the task gives true, or false when the send failed.
Task<bool> TrySendAsync(IRpcActorSender& actor, int16_t protocol, std::span<const uint8_t> payload = {});

}  // namespace Corvane
