#include <corvane/rpc/actor/RpcActorExtensions.h>

namespace Corvane {

bool TrySend(IRpcActorSender& actor, int16_t protocol, std::span<const uint8_t> payload) {
  try {
    actor.Send(protocol, payload);
    return true;
  } catch (...) {
    return false;
  }
}

Task<bool> TrySendAsync(IRpcActorSender& actor, int16_t protocol, std::span<const uint8_t> payload) {
  Task<void> sent;
  try {
    sent = actor.SendAsync(protocol, payload);
  } catch (...) {
    // A sender may refuse at the call (a transport without its actor); that is a failed send too.
    return Task<bool>::FromResult(false);
  }
  TaskSource<bool> source;
  sent.OnCompleted([sent, source] { source.SetResult(sent.Exception() == nullptr); });
  return source.GetTask();
}

}  // namespace Corvane
