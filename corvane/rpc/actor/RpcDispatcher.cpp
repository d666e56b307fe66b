#include <corvane/rpc/actor/RpcDispatcher.h>

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <utility>

#include <corvane/core/logging/LoggerExtensions.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/actor/ActorRouting.h>
#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/messages/MessageBody.h>

namespace Corvane {

namespace {

using U = CorvaneRpcUtility;

constexpr const char* kFailureText = "在protocol={0}中发生错误。信息:{1}";
constexpr const char* kUnhandledText = "协议{0}未被处理，消息已丢弃。";

// The numbers the engine keeps for itself; -600 and -1600 are not among them, they reach
// OnReceived for the remote cache.
constexpr std::array<int16_t, 26> kEngineProtocols = {
    U::P_0_Handshake_Request,
    U::P_1000_Handshake_Response,
    U::P_1_ResetID_Request,
    U::P_1001_ResetID_Response,
    U::P_2_Ping_Request,
    U::P_1002_Ping_Response,
    U::P_100_CreateChannel_Request,
    U::P_1100_CreateChannel_Response,
    U::P_101_ChannelPackage,
    U::P_200_Invoke_Request,
    U::P_1200_Invoke_Response,
    U::P_204_CancelInvoke,
    U::P_400_SendStreamToSocketClient_Request,
    U::P_1400_SendStreamToSocketClient_Response,
    U::P_401_SendStreamToClient,
    U::P_500_PullFile_Request,
    U::P_1500_PullFile_Response,
    U::P_501_BeginPullFile_Request,
    U::P_1501_BeginPullFile_Response,
    U::P_502_PushFile_Request,
    U::P_1502_PushFile_Response,
    U::P_509_PushFileAck_Request,
    U::P_517_PullSmallFile_Request,
    U::P_1517_PullSmallFile_Response,
    U::P_518_PushSmallFile_Request,
    U::P_1518_PushSmallFile_Response,
};

bool IsEngineProtocol(int16_t protocol) {
  return std::find(kEngineProtocols.begin(), kEngineProtocols.end(), protocol) != kEngineProtocols.end();
}

}  // namespace

void RpcDispatcher::Handle(int16_t protocol, Handler handler, RoutingRule routing) {
  m_entries[protocol] = Entry{std::move(handler), std::move(routing)};
}

void RpcDispatcher::Dispatch(std::span<const uint8_t> body) {
  std::optional<MessageBody> message;
  try {
    message.emplace(MessageBody::Parse(body));
  } catch (const ProtocolException& failure) {
    if (auto logger = m_actor.Logger()) Error(*logger, &m_actor, failure.what());
    return;
  }
  // Until a client is admitted, a service hears nothing from it but its handshake.
  if (m_actor.IsService() && !m_actor.IsHandshaked() && message->Protocol() != U::P_0_Handshake_Request)
    return;
  if (!Admits(message->Protocol())) return;
  try {
    Run(*message);
  } catch (...) {
    LogFailure(message->Protocol(), ExceptionMessage(std::current_exception()));
  }
}

void RpcDispatcher::Run(const MessageBody& message) {
  auto entry = m_entries.find(message.Protocol());
  if (entry == m_entries.end()) {
    if (IsEngineProtocol(message.Protocol())) {
      if (auto logger = m_actor.Logger())
        Warning(*logger, &m_actor, Format(kUnhandledText, {message.Protocol()}));
      return;
    }
    auto callbacks = m_actor.CallbacksSnapshot();
    if (callbacks->OnReceived) callbacks->OnReceived(m_actor, message);
    return;
  }
  const Entry& handler = entry->second;
  if (handler.Routing.Route != RoutingRule::Kind::None && m_actor.IsService() && AsksRoute(message)) {
    m_routing.Route(message, handler.Routing);
    return;
  }
  handler.Local(message);
}

bool RpcDispatcher::Admits(int16_t protocol) const {
  if (!m_allowedEngineProtocols || !IsEngineProtocol(protocol)) return true;
  const auto& allowed = *m_allowedEngineProtocols;
  return std::find(allowed.begin(), allowed.end(), protocol) != allowed.end();
}

bool RpcDispatcher::AsksRoute(const MessageBody& message) {
  // The Route flag is the first byte of every router header.
  if (message.Payload().empty()) throw ProtocolException("消息缺少路由头。");
  return message.Payload()[0] != 0;
}

void RpcDispatcher::LogFailure(int16_t protocol, const std::string& reason) const {
  if (auto logger = m_actor.Logger()) Error(*logger, &m_actor, Format(kFailureText, {protocol, reason}));
}

}  // namespace Corvane
