#pragma once
// How a CorvaneRpc transport raises an event of its actor: first to the RPC plugins of its owner
// (the client itself, or the service of an accepted connection), with the connection as sender;
// the transport's own overridable handler runs only when no plugin stopped the chain.
//
//   if (!RaiseRpcPlugins(*this, *this, &ICorvaneRpcPlugin::OnHandshaked,
//                        &ICorvaneRpcPlugin::OnHandshakedAsync, e))
//     OnHandshaked(e);

#include <functional>
#include <memory>

#include <corvane/core/plugins/IPluginObject.h>
#include <corvane/core/plugins/IPluginsManager.h>
#include <corvane/rpc/ICorvaneRpc.h>

namespace Corvane {

class ByteBlock;
class MessageBody;

/// True when a plugin of `owner` handled the event (its chain stopped); false without plugins.
template <class Handler, class Twin, class Args>
bool RaiseRpcPlugins(const IPluginObject& owner, ICorvaneRpc& sender, Handler handler, Twin twin, Args& e) {
  if (!owner.UsePlugin()) return false;
  auto manager = owner.PluginsManager();
  return manager && manager->Raise(handler, twin, sender, e);
}

/// Marks the frame being handed to an actor on this thread, so that the handlers of a message the
/// engine does not handle get the received block itself ("OnReceivedProtocolData").
class ReceivingBlockScope {
 public:
  explicit ReceivingBlockScope(ByteBlock& block);
  ~ReceivingBlockScope();
  ReceivingBlockScope(const ReceivingBlockScope&) = delete;
  ReceivingBlockScope& operator=(const ReceivingBlockScope&) = delete;

 private:
  ByteBlock* m_previous;
};

/// Calls `use` with a block that holds `message`'s whole body (protocol number first, then the
/// payload), positioned at 0: the received block when `message` came from it, else a copy.
void WithMessageBlock(const MessageBody& message, const std::function<void(ByteBlock&)>& use);

}  // namespace Corvane
