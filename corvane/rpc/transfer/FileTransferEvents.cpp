#include <corvane/rpc/transfer/FileTransferEvents.h>

#include <exception>
#include <memory>

#include <corvane/core/logging/LoggerExtensions.h>
#include <corvane/rpc/actor/RpcActor.h>

namespace Corvane {

void RaiseFileTransfering(RpcActor& actor, FileOperationEventArgs& e) {
  std::shared_ptr<const RpcActorCallbacks> callbacks = actor.CallbacksSnapshot();
  if (callbacks->OnFileTransfering) callbacks->OnFileTransfering(actor, e);
}

void RaiseFileTransfered(RpcActor& actor, FileTransferStatusEventArgs& e) noexcept {
  try {
    std::shared_ptr<const RpcActorCallbacks> callbacks = actor.CallbacksSnapshot();
    if (callbacks->OnFileTransfered) callbacks->OnFileTransfered(actor, e);
  } catch (...) {
    if (auto logger = actor.Logger()) Exception(*logger, &actor, std::current_exception());
  }
}

}  // namespace Corvane
