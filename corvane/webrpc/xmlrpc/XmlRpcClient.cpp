#include <corvane/webrpc/xmlrpc/XmlRpcClient.h>

#include <string>
#include <utility>

#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/webrpc/xmlrpc/XmlDataTool.h>

namespace Corvane {

RpcCallResult XmlRpcClient::InvokeBoxed(const RpcCall& call) {
  const IInvokeOption& option = call.Option != nullptr ? *call.Option : InvokeOption::WaitInvoke;
  ThrowIfStopped(option);
  std::optional<IPHost> remote = RemoteIPHost();
  std::optional<std::string> path = remote ? remote->GetUrlPath() : std::nullopt;
  if (!remote || !path) throw InvalidOperationException("XmlRpcClient的远程地址必须是URL。");

  std::shared_ptr<HttpRequest> request =
      XmlDataTool::CreateRequest(remote->Host(), *path, call.InvokeKey, call.Parameters);

  std::lock_guard lock(m_invokeMutex);
  const FeedbackType feedback = option.FeedbackType();
  std::shared_ptr<HttpResponse> response = RequestContent(*request, feedback == FeedbackType::OnlySend,
                                                          UsableTimeout(option.Timeout()), option.Token());
  if (feedback != FeedbackType::WaitInvoke) return {};
  if (!response) throw OperationCanceledException();
  if (response->StatusCode() != "200") throw RpcException(response->StatusMessage());
  Value result =
      XmlDataTool::ReadResponse(GetBody(*response), call.ResultType ? *call.ResultType : TypeOf<Value>());
  RpcCallResult returned;
  if (call.ResultType != nullptr) returned.Result = std::move(result);
  return returned;
}

Task<RpcCallResult> XmlRpcClient::InvokeBoxedAsync(RpcCall call) {
  return InvokeOnPool(std::dynamic_pointer_cast<XmlRpcClient>(shared_from_this()), std::move(call));
}

}  // namespace Corvane
