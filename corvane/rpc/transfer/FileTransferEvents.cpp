#include <corvane/rpc/transfer/FileTransferEvents.h>

#include <exception>
#include <memory>

#include <corvane/core/logging/LoggerExtensions.h>
#include <corvane/rpc/actor/RpcActor.h>

namespace Corvane {

namespace {

template <class Slot, class Args>
void Raise(RpcActor& actor, Slot slot, Args& e) {
  std::shared_ptr<const RpcActorCallbacks> callbacks = actor.CallbacksSnapshot();
  if (const auto& handler = (*callbacks).*slot) handler(actor, e);
}

template <class Slot, class Args>
void RaiseLogged(RpcActor& actor, Slot slot, Args& e) noexcept {
  try {
    Raise(actor, slot, e);
  } catch (...) {
    if (auto logger = actor.Logger()) Exception(*logger, &actor, std::current_exception());
  }
}

}  // namespace

void RaiseFileTransfering(RpcActor& actor, FileOperationEventArgs& e) {
  Raise(actor, &RpcActorCallbacks::OnFileTransfering, e);
}

void RaiseFileTransfered(RpcActor& actor, FileTransferStatusEventArgs& e) noexcept {
  RaiseLogged(actor, &RpcActorCallbacks::OnFileTransfered, e);
}

void RaiseStreamTransfering(RpcActor& actor, StreamOperationEventArgs& e) {
  Raise(actor, &RpcActorCallbacks::OnStreamTransfering, e);
}

void RaiseStreamTransfered(RpcActor& actor, StreamStatusEventArgs& e) noexcept {
  RaiseLogged(actor, &RpcActorCallbacks::OnStreamTransfered, e);
}

}  // namespace Corvane
