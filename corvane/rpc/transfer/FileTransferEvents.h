#pragma once
// How the answering side of a transfer raises its actor's file and stream events.

namespace Corvane {

class FileOperationEventArgs;
class FileTransferStatusEventArgs;
class RpcActor;
class StreamOperationEventArgs;
class StreamStatusEventArgs;

/// Asks the actor's OnFileTransfering handler about a request of the peer; without a handler the
/// request stays refused. What the handler throws reaches the caller, which answers the peer.
void RaiseFileTransfering(RpcActor& actor, FileOperationEventArgs& e);
/// Tells the actor's OnFileTransfered handler that a transfer ended. A failure of the handler is
/// logged and goes no further, so that what follows the event still happens.
void RaiseFileTransfered(RpcActor& actor, FileTransferStatusEventArgs& e) noexcept;
/// Asks the actor's OnStreamTransfering handler about a stream of the peer; without a handler
/// the stream stays accepted, and has no bucket. What the handler throws reaches the caller.
void RaiseStreamTransfering(RpcActor& actor, StreamOperationEventArgs& e);
/// Tells the actor's OnStreamTransfered handler that a stream ended; a failure is logged.
void RaiseStreamTransfered(RpcActor& actor, StreamStatusEventArgs& e) noexcept;

}  // namespace Corvane
