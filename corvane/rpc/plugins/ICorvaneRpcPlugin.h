#pragma once
// The plugin interface of CorvaneRpc endpoints. A transport whose configuration enables plugins
// raises each event of its actor by the handler, before its own handling:
//   manager->Raise(&ICorvaneRpcPlugin::OnHandshaked, &ICorvaneRpcPlugin::OnHandshakedAsync,
//                  static_cast<ICorvaneRpc&>(*this), e);
// The manager calls the handler of every plugin in descending Order until one sets Handled, and
// after each handler its Async twin on the same thread, without waiting for the twin's task.
//
// Threads: "OnHandshaking", "OnRouting" and "OnReceivedProtocolData" run on the connection's
// receive path, so a handler there must not wait for a reply on that same connection: the reply
// could only arrive after the handler returns. "OnHandshaked" runs on the thread that completed
// the handshake (the caller of Connect on a client, a pool thread on a service); the file events on
// the worker pool thread that serves the transfer, and so do the stream events. One plugin
// serves every connection of its configuration: key any per-connection state by the sender.

#include <corvane/core/Task.h>
#include <corvane/core/plugins/IPlugin.h>
#include <corvane/rpc/ICorvaneRpc.h>
#include <corvane/rpc/events/ProtocolDataEventArgs.h>
#include <corvane/rpc/events/VerifyOptionEventArgs.h>
#include <corvane/rpc/routing/PackageRouterEventArgs.h>
#include <corvane/rpc/transfer/FileOperationEventArgs.h>
#include <corvane/rpc/transfer/StreamEventArgs.h>

namespace Corvane {

class ICorvaneRpcPlugin : public virtual IPlugin {
 public:
  /// Either end: a transfer that this end served ended, with its Result. The outcome decides
  /// nothing.
  virtual void OnFileTransfered(ICorvaneRpc& client, FileTransferStatusEventArgs& e) = 0;
  virtual Task<void> OnFileTransferedAsync(ICorvaneRpc& client, FileTransferStatusEventArgs& e) = 0;
  /// Either end: the peer asks this end to take a pushed file or to serve a pulled one, small
  /// files included. IsPermitOperation (false at first) grants it; a handler may set Message, the
  /// refusal's text, and choose SavePath or ResourcePath.
  virtual void OnFileTransfering(ICorvaneRpc& client, FileOperationEventArgs& e) = 0;
  virtual Task<void> OnFileTransferingAsync(ICorvaneRpc& client, FileOperationEventArgs& e) = 0;
  /// Either end: a handshake completed. The outcome decides nothing.
  virtual void OnHandshaked(ICorvaneRpc& client, VerifyOptionEventArgs& e) = 0;
  virtual Task<void> OnHandshakedAsync(ICorvaneRpc& client, VerifyOptionEventArgs& e) = 0;
  /// Services only: a handshake request arrived; IsPermitOperation already holds the token check.
  virtual void OnHandshaking(ICorvaneRpc& client, VerifyOptionEventArgs& e) = 0;
  virtual Task<void> OnHandshakingAsync(ICorvaneRpc& client, VerifyOptionEventArgs& e) = 0;
  /// A message of a number the engine does not handle. Handled keeps it from the transport.
  virtual void OnReceivedProtocolData(ICorvaneRpc& client, ProtocolDataEventArgs& e) = 0;
  virtual Task<void> OnReceivedProtocolDataAsync(ICorvaneRpc& client, ProtocolDataEventArgs& e) = 0;
  /// Service-side connections only: a record asks to be relayed to another client.
  virtual void OnRouting(ICorvaneRpc& client, PackageRouterEventArgs& e) = 0;
  virtual Task<void> OnRoutingAsync(ICorvaneRpc& client, PackageRouterEventArgs& e) = 0;
  /// Either end: a stream of the peer that this end accepted or refused has ended, with its
  /// Result. The outcome decides nothing.
  virtual void OnStreamTransfered(ICorvaneRpc& client, StreamStatusEventArgs& e) = 0;
  virtual Task<void> OnStreamTransferedAsync(ICorvaneRpc& client, StreamStatusEventArgs& e) = 0;
  /// Either end: the peer offers a stream. IsPermitOperation (true at first) accepts it, and an
  /// accepted stream needs a Bucket; a handler may set Message, the refusal's text, and the
  /// operator's Token and Timeout.
  virtual void OnStreamTransfering(ICorvaneRpc& client, StreamOperationEventArgs& e) = 0;
  virtual Task<void> OnStreamTransferingAsync(ICorvaneRpc& client, StreamOperationEventArgs& e) = 0;
};

}  // namespace Corvane
