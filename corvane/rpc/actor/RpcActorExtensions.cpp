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
  Task<void> sent = actor.SendAsync(protocol, payload);
  TaskSource<bool> source;
  sent.OnCompleted([sent, source] { source.SetResult(sent.Exception() == nullptr); });
  return source.GetTask();
}

}  // namespace Corvane
