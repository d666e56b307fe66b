#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <corvane/core/results/Result.h>

namespace Corvane {

class FileOperator;
class MessageBody;
class PushAckTable;
class ReplyWaits;
class RpcActor;
class RpcDispatcher;
class WaitFileInfoPackage;
class WaitRouterPackage;

/// The file pushes of one connection, both ends (protocols -502/-1502 and -509; the data goes
/// through a channel that the receiving end opens).
///
/// Pushing end (the caller's thread): resolves the local file against RootPath and sends that
/// file, whatever the peer answers; asks the peer (-502) and waits at most the operator's Timeout
/// for its answer (-1502); sends the file from the position the peer names (a resume); then waits
/// as long again for the peer's verdict (-509), taken only from the end it pushed to. Success
/// means the receiver reported the complete file in place.
///
/// Receiving end (the worker pool): raises "OnFileTransfering" (nothing is taken unless a handler
/// permits it); a save path left as the peer sent it must lie inside RootPath (else status 13);
/// writes the ".pyrn" file (CorvaneRpcFileStream), resuming only when the resume record and the
/// data agree; renames it over the destination once exactly the announced length came; raises
/// "OnFileTransfered" and then sends the verdict. A failure before the data phase is answered
/// with status 5 and its text at once.
///
/// On a service, pushes between clients are relayed as "pushfile" once the routing handler
/// permits them; a refusal or a missing client is answered with status 6 or 16.
class ActorFilePush {
 public:
  ActorFilePush(RpcActor& actor, ReplyWaits& waits);
  ~ActorFilePush();

  void Register(RpcDispatcher& dispatcher);
  /// See IFileTransferActor::PushFile; `targetId` routes through the service to that client.
  Result Push(const std::optional<std::string>& targetId, const std::shared_ptr<FileOperator>& fileOperator);
  /// The connection closed: pushers waiting for a verdict stop waiting.
  void EndAll();

 private:
  struct Reception;

  Result PushSteps(const std::optional<std::string>& targetId, FileOperator& fileOperator);
  void OnRequest(const MessageBody& message);
  void OnResponse(const MessageBody& message);
  void OnAck(const MessageBody& message);
  void AnswerUnrouted(const MessageBody& request, uint8_t status, std::optional<std::string> reason);
  void Receive(Reception& reception);
  /// Asks the handler and settles the save path; false, with the answer set, when refused.
  bool Admit(Reception& reception, Result& result);
  /// Opens the ".pyrn" file and the channel; failures throw.
  void Prepare(Reception& reception);
  Result ReceiveData(Reception& reception);
  /// Stores the reception's `result` and raises "OnFileTransfered" with it.
  void EndReception(Reception& reception, const Result& result);

  RpcActor& m_actor;
  ReplyWaits& m_waits;
  std::shared_ptr<PushAckTable> m_acks;
};

}  // namespace Corvane
