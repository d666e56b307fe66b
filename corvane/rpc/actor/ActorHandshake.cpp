#include <corvane/rpc/actor/ActorHandshake.h>

#include <exception>
#include <memory>
#include <utility>

#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/core/results/StringResStore.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/actor/ReplyWaits.h>
#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/actor/RpcDispatcher.h>
#include <corvane/rpc/actor/SendRecord.h>
#include <corvane/rpc/events/VerifyOptionEventArgs.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/messages/PayloadReader.h>
#include <corvane/rpc/messages/WaitSetID.h>
#include <corvane/rpc/messages/WaitVerify.h>
#include <corvane/sockets/NotConnectedException.h>

namespace Corvane {

namespace {

using U = CorvaneRpcUtility;

// The handshake's reply statuses.
constexpr uint8_t kAdmitted = 1;
constexpr uint8_t kRefused = 2;
constexpr uint8_t kTooManyConnections = 3;
constexpr uint8_t kConnectionRefused = 4;
// The ID reset's.
constexpr uint8_t kRenamed = 1;
constexpr uint8_t kNotRenamed = 2;

constexpr const char* kConnectTimeoutText = "连接超时";
constexpr const char* kTooManyConnectionsText = "连接数量已达到服务器设定最大值";
constexpr const char* kConnectionRefusedText = "服务器拒绝连接";
constexpr const char* kEstablishedText = "成功建立";
constexpr const char* kAdmittedText = "Success";

}  // namespace

void ActorHandshake::Register(RpcDispatcher& dispatcher) {
  dispatcher.Handle(U::P_0_Handshake_Request,
                    [this](const MessageBody& message) { OnHandshakeRequest(message); });
  dispatcher.Handle(U::P_1000_Handshake_Response,
                    [this](const MessageBody& message) { OnHandshakeResponse(message); });
  dispatcher.Handle(U::P_1_ResetID_Request,
                    [this](const MessageBody& message) { OnResetIDRequest(message); });
  dispatcher.Handle(U::P_1001_ResetID_Response,
                    [this](const MessageBody& message) { OnResetIDResponse(message); });
}

// ---- client end ----

void ActorHandshake::Handshake(const std::optional<std::string>& verifyToken,
                               const std::optional<std::string>& id, std::stop_token token,
                               std::chrono::milliseconds timeout,
                               const std::optional<Corvane::Metadata>& metadata) {
  if (m_actor.IsHandshaked()) return;
  auto request = std::make_shared<WaitVerify>();
  request->Token = verifyToken;
  request->ID = id;
  request->Metadata = metadata;
  ReplyWaits::Pending pending =
      m_waits.Expect(request, {.ResponseProtocol = U::P_1000_Handshake_Response, .HoldsReceivePath = true});
  pending.SetCancellationToken(std::move(token));
  SendRecord(m_actor, U::P_0_Handshake_Request, *request);

  switch (pending.Wait(timeout)) {
    case WaitDataStatus::SetRunning:
      break;
    case WaitDataStatus::Overtime:
      m_actor.Close(kConnectTimeoutText);
      throw TimeoutException(kConnectTimeoutText);
    default:  // cancelled, or the actor went away: the caller reads IsHandshaked
      m_actor.Close({});
      return;
  }
  std::shared_ptr<WaitVerify> reply = pending.Reply<WaitVerify>();
  switch (reply->Status()) {
    case kAdmitted: {
      m_actor.SetID(reply->ID);
      m_actor.SetIsHandshaked(true);
      VerifyOptionEventArgs args(verifyToken, reply->Metadata);
      args.Message = kEstablishedText;
      auto callbacks = m_actor.CallbacksSnapshot();
      if (callbacks->OnHandshaked) callbacks->OnHandshaked(m_actor, args);
      return;  // `pending` lets the receive path go on
    }
    case kTooManyConnections:
      m_actor.Close(kTooManyConnectionsText);
      throw CorvaneException(kTooManyConnectionsText);
    case kConnectionRefused:
      m_actor.Close(kConnectionRefusedText);
      throw CorvaneException(kConnectionRefusedText);
    default: {
      std::string reason = reply->Message().value_or(std::string());
      m_actor.Close(reason);
      throw TokenVerifyException(reason);
    }
  }
}

void ActorHandshake::OnHandshakeResponse(const MessageBody& message) {
  auto reply = std::make_shared<WaitVerify>(ReadRecord<WaitVerify>(message.Payload()));
  std::shared_ptr<ReplyWaits::Hold> hold;
  if (m_waits.Deliver(message.Protocol(), std::move(reply), nullptr, &hold) && hold)
    ReplyWaits::WaitReleased(*hold);
}

// ---- service end ----

void ActorHandshake::OnHandshakeRequest(const MessageBody& message) {
  // A client-end actor has nothing to admit, and a peer must not rename it this way.
  if (!m_actor.IsService()) return;
  WaitVerify request = ReadRecord<WaitVerify>(message.Payload());
  try {
    Admit(request);
  } catch (...) {
    m_actor.Close(ExceptionMessage(std::current_exception()));
    throw;
  }
}

void ActorHandshake::Admit(WaitVerify& request) {
  auto args = std::make_shared<VerifyOptionEventArgs>(request.Token, request.Metadata, request.ID);
  auto callbacks = m_actor.CallbacksSnapshot();
  if (callbacks->OnHandshaking) callbacks->OnHandshaking(m_actor, *args);

  if (!args->IsPermitOperation) {
    request.SetStatus(kRefused);
    request.SetMessage(args->Message.empty() ? std::nullopt : std::optional(args->Message));
    SendRecord(m_actor, U::P_1000_Handshake_Response, request);
    m_actor.Close(args->Message);
    return;
  }
  if (!IsNullOrEmpty(request.ID)) {
    if (callbacks->OnResetID) {
      WaitSetID rename;
      rename.OldID = m_actor.ID();
      rename.NewID = request.ID;
      callbacks->OnResetID(true, m_actor, rename);
    }
    m_actor.SetID(request.ID);
  }
  request.ID = m_actor.ID();
  request.SetStatus(kAdmitted);
  // Handshaked before the reply leaves: a client that has its answer is found as admitted.
  m_actor.SetIsHandshaked(true);
  SendRecord(m_actor, U::P_1000_Handshake_Response, request);

  if (!callbacks->OnHandshaked) return;
  args->Message = kAdmittedText;
  WorkerPool::Default().Post([self = m_actor.shared_from_this(), callbacks, args] {
    try {
      callbacks->OnHandshaked(*self, *args);
    } catch (...) {
      // The handshake stands whatever the handler does.
    }
  });
}

// ---- ID reset ----

void ActorHandshake::ResetID(const std::string& id, std::chrono::milliseconds timeout) {
  auto request = std::make_shared<WaitSetID>();
  request->OldID = m_actor.ID();
  request->NewID = id;
  ReplyWaits::Pending pending = m_waits.Expect(request, {.ResponseProtocol = U::P_1001_ResetID_Response});
  SendRecord(m_actor, U::P_1_ResetID_Request, *request);

  switch (pending.Wait(timeout)) {
    case WaitDataStatus::SetRunning: {
      std::shared_ptr<WaitSetID> reply = pending.Reply<WaitSetID>();
      if (reply->Status() != kRenamed) throw CorvaneException(reply->Message().value_or(std::string()));
      m_actor.SetID(id);
      return;
    }
    case WaitDataStatus::Overtime:
      throw TimeoutException(StringResStore::GetDescription(CorvaneStatus::Overtime));
    case WaitDataStatus::Canceled:
    case WaitDataStatus::Disposed:
      throw NotConnectedException();
    default:
      throw CorvaneException(StringResStore::GetDescription(CorvaneStatus::UnknownError));
  }
}

void ActorHandshake::OnResetIDRequest(const MessageBody& message) {
  WaitSetID request = ReadRecord<WaitSetID>(message.Payload());
  auto callbacks = m_actor.CallbacksSnapshot();
  try {
    if (callbacks->OnResetID) callbacks->OnResetID(false, m_actor, request);
    m_actor.SetID(request.NewID);
    request.SetStatus(kRenamed);
  } catch (...) {
    request.SetStatus(kNotRenamed);
    request.SetMessage(ExceptionMessage(std::current_exception()));
  }
  SendRecord(m_actor, U::P_1001_ResetID_Response, request);
}

void ActorHandshake::OnResetIDResponse(const MessageBody& message) {
  m_waits.Deliver(message.Protocol(), std::make_shared<WaitSetID>(ReadRecord<WaitSetID>(message.Payload())),
                  nullptr);
}

}  // namespace Corvane
