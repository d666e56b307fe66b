#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace Corvane {

class FileOperationEventArgs;
class FileTransferStatusEventArgs;
class MessageBody;
class MethodInstance;
class PackageRouterEventArgs;
class RpcActor;
class StreamOperationEventArgs;
class StreamStatusEventArgs;
class VerifyOptionEventArgs;
struct WaitSetID;

/// What an RpcActor needs from its surroundings. Each is optional: an unset callback means that
/// nothing happens (an unset OutputSend drops what is sent). The actor calls them with no lock
/// held, from the threads named below, and Dispose unsets them all; a callback that is running
/// then finishes with the actor it was given.
///
/// Handlers called on the receive path (OnHandshaking, OnResetID, OnReceived, OnRouting) must not
/// wait for a reply on their own connection: the reply would arrive on the path they hold.
struct RpcActorCallbacks {
  /// The protocol number and the payload of one message.
  using Segments = std::array<std::span<const uint8_t>, 2>;

  /// Sends the two segments as one frame, in order, never interleaved with another message. The
  /// segments are valid only during the call: a transport that queues copies them. Called from
  /// any thread; its failure reaches the sender.
  std::function<void(RpcActor& actor, const Segments& segments)> OutputSend;
  /// The handshaked connection closed (RpcActor::Close), once per handshake; the transport
  /// closes its socket. Not called by Dispose.
  std::function<void(RpcActor& actor, const std::string& message)> OnClose;
  /// Service, receive path: a client asks to be admitted.
  std::function<void(RpcActor& actor, VerifyOptionEventArgs& e)> OnHandshaking;
  /// The handshake succeeded: on a client on the thread that called Handshake (the receive path
  /// waits for it, at most 3 s), on a service on the worker pool.
  std::function<void(RpcActor& actor, VerifyOptionEventArgs& e)> OnHandshaked;
  /// Receive path: the connection is about to be renamed to `request.NewID`, `first` when that
  /// is the ID an admitted handshake asked for. Throwing refuses the rename.
  std::function<void(bool first, RpcActor& actor, const WaitSetID& request)> OnResetID;
  /// Receive path: a message of a number the engine does not handle (above 0, or the remote
  /// cache's). A failure is logged.
  std::function<void(RpcActor& actor, const MessageBody& message)> OnReceived;
  /// The method registered under an invoke key, or null. Called on the receive path.
  std::function<std::shared_ptr<MethodInstance>(const std::string& invokeKey)> GetInvokeMethod;
  /// Service, receive path: a record asks to be relayed to another client. Relaying is refused
  /// unless the handler sets IsPermitOperation; its Message then goes back to the requester. A
  /// handler that throws refuses, and the requester's own Message goes back.
  std::function<void(RpcActor& actor, PackageRouterEventArgs& e)> OnRouting;
  /// Service: the actor of another connection by its ID, or null. Called from any thread.
  std::function<std::shared_ptr<RpcActor>(const std::string& targetId)> OnFindRpcActor;
  /// A caller that waits for a reply offers to receive on its own thread, in place of the
  /// receive path, until `done` holds or `deadline` passes (a reply it delivers to itself saves a
  /// thread switch). False when the transport cannot lend its receiving now; the caller then
  /// waits to be woken. Only `done` or the connection's end stop it early. Called from any thread.
  std::function<bool(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline)>
      ReceiveInPlace;
  /// Makes a caller under way in ReceiveInPlace look at its `done` again, once the actor has ended
  /// the waits by itself (a close or a dispose). Called from any thread.
  std::function<void()> InterruptReceiveInPlace;
  /// Worker pool: the peer asks this end to take a file or to serve one. Refused unless the
  /// handler sets IsPermitOperation; it may choose the paths. A handler that throws refuses, and
  /// the peer hears its text.
  std::function<void(RpcActor& actor, FileOperationEventArgs& e)> OnFileTransfering;
  /// Worker pool: a transfer that this end served has ended, with its result. A failure is logged.
  std::function<void(RpcActor& actor, FileTransferStatusEventArgs& e)> OnFileTransfered;
  /// Worker pool: the peer offers a stream. Accepted unless the handler clears
  /// IsPermitOperation; an accepted stream needs a Bucket. A handler that throws refuses, and the
  /// peer hears its text.
  std::function<void(RpcActor& actor, StreamOperationEventArgs& e)> OnStreamTransfering;
  /// Worker pool: a stream of the peer that was accepted or refused has ended, with its result.
  /// A failure is logged.
  std::function<void(RpcActor& actor, StreamStatusEventArgs& e)> OnStreamTransfered;
};

}  // namespace Corvane
