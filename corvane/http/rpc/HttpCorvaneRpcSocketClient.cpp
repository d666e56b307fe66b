#include <corvane/http/rpc/HttpCorvaneRpcSocketClient.h>

#include <corvane/http/adapters/HttpServerDataHandlingAdapter.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/messages/HttpResponse.h>
#include <corvane/rpc/CorvaneRpcExtensions.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/sockets/config/Protocol.h>

namespace Corvane {
namespace {

constexpr int32_t kAnswerBlockSize = 1024;

}  // namespace

void HttpCorvaneRpcSocketClient::OnConnecting(OperationEventArgs& e) {
  // Installed whatever the plugins do; the CorvaneRpc framing comes with the upgrade.
  SetDataHandlingAdapter(std::make_shared<HttpServerDataHandlingAdapter>());
  SetProtocol(Protocol::Http());
  // Past the CorvaneRpc connection's own step, which would install that framing at once.
  SocketClient::OnConnecting(e);  // NOLINT(bugprone-parent-virtual-call)
}

void HttpCorvaneRpcSocketClient::OnConnectedCore() {
  if (auto actor = RpcActor()) actor->SetID(ID());
}

void HttpCorvaneRpcSocketClient::HandleReceivedData(ByteBlock* byteBlock, IRequestInfo* requestInfo) {
  auto* request = dynamic_cast<HttpRequest*>(requestInfo);
  if (request == nullptr) {
    if (Protocol() == CorvaneRpcUtility::CorvaneRpcProtocol())
      TcpCorvaneRpcSocketClient::HandleReceivedData(byteBlock, requestInfo);
    return;
  }
  if (request->Method() == kUpgradeMethod && Protocol() == Protocol::Http()) {
    AnswerUpgrade(*request);
    return;
  }
  detail::RaiseHttpRequest(*this, std::static_pointer_cast<HttpRequest>(request->shared_from_this()));
}

void HttpCorvaneRpcSocketClient::AnswerUpgrade(HttpRequest& request) {
  HttpResponse response;
  SetStatus(response);
  response.SetExchange(request.Exchange());
  ByteBlock block(kAnswerBlockSize);
  response.Build(block);
  // The framing changes before the answer leaves, so the first frame the client sends after it is
  // read as one, even from the same receive buffer as the request.
  SwitchProtocolToCorvaneRpc(*this);
  DefaultSend(block.Span());
}

}  // namespace Corvane
