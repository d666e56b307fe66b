#pragma once
// How the answering side of a transfer raises its actor's file events.

namespace Corvane {

class FileOperationEventArgs;
class FileTransferStatusEventArgs;
class RpcActor;

/// Asks the actor's OnFileTransfering handler about a request of the peer; without a handler the
/// request stays refused. What the handler throws reaches the caller, which answers the peer.
void RaiseFileTransfering(RpcActor& actor, FileOperationEventArgs& e);
/// Tells the actor's OnFileTransfered handler that a transfer ended. A failure of the handler is
/// logged and goes no further, so that what follows the event still happens.
void RaiseFileTransfered(RpcActor& actor, FileTransferStatusEventArgs& e) noexcept;

}  // namespace Corvane
