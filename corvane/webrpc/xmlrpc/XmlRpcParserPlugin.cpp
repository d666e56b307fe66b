#include <corvane/webrpc/xmlrpc/XmlRpcParserPlugin.h>

#include <exception>
#include <utility>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/registry/MethodFlags.h>
#include <corvane/rpc/servers/CallContextTypeAttribute.h>
#include <corvane/webrpc/common/WebRpcExecution.h>
#include <corvane/webrpc/xmlrpc/XmlDataTool.h>
#include <corvane/webrpc/xmlrpc/XmlRpcCallContext.h>

namespace Corvane {

namespace {

// A reason phrase ends at CR or LF, so a peer's text in it could start a header of its own.
std::string ReasonPhrase(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return text;
}

std::vector<Value> BindParams(const XmlRpcCallDocument& call, const MethodInstance& method,
                              const std::shared_ptr<ICallContext>& callContext) {
  const auto& parameters = method.Parameters();
  const bool withContext = HasFlag(method.MethodFlags(), MethodFlags::IncludeCallContext);
  const size_t first = withContext ? 1 : 0;
  if (call.ParamCount() + first > parameters.size()) throw RpcException("调用参数计数不匹配");
  std::vector<Value> arguments;
  arguments.reserve(parameters.size());
  if (withContext) arguments.push_back(method.CallContextArgument(callContext));
  for (size_t i = first; i < parameters.size(); ++i) {
    size_t param = i - first;
    arguments.push_back(param < call.ParamCount() ? call.ReadParam(param, parameters[i].Type())
                                                  : MissingArgument(parameters[i], false));
  }
  return arguments;
}

}  // namespace

std::shared_ptr<XmlRpcParserPlugin> XmlRpcParserPlugin::Create(
    const std::shared_ptr<Corvane::RpcStore>& rpcStore) {
  auto plugin = std::make_shared<XmlRpcParserPlugin>(Passkey{});
  Join(rpcStore, "XmlRpcParserPlugin", plugin);
  return plugin;
}

std::string XmlRpcParserPlugin::XmlRpcUrl() const {
  std::lock_guard lock(m_mutex);
  return m_xmlRpcUrl;
}

XmlRpcParserPlugin& XmlRpcParserPlugin::SetXmlRpcUrl(const std::string& xmlRpcUrl) {
  std::lock_guard lock(m_mutex);
  m_xmlRpcUrl = xmlRpcUrl.empty() ? "/" : xmlRpcUrl;
  return *this;
}

void XmlRpcParserPlugin::OnPost(ITcpClientBase& client, HttpContextEventArgs& e) {
  const std::string url = XmlRpcUrl();
  if (!e.Context || (url != "/" && !UrlEquals(*e.Context->Request(), url))) return;
  e.Handled = true;
  Answer(client, e.Context);
}

void XmlRpcParserPlugin::Dispose() {
  WebRpcParser::Dispose();
  PluginBase::Dispose();
}

void XmlRpcParserPlugin::Answer(ITcpClientBase& client, const std::shared_ptr<HttpContext>& context) {
  std::shared_ptr<HttpResponse> response = context->Response();
  InvokeResult result;
  try {
    std::string body = GetBody(*context->Request());
    XmlRpcCallDocument call(body);
    auto method = ActionMap().GetMethodInstance(call.MethodName().value_or(std::string()));
    auto callContext =
        std::make_shared<XmlRpcCallContext>(SharedConnection(client), context, method, std::move(body));
    result = ExecuteWebRpcCall(
        RpcStore(), method, [&](const MethodInstance& found) { return BindParams(call, found, callContext); },
        callContext);
    if (result.Status == InvokeStatus::UnFound) result.Message = kNotFoundText;
    if (result.Status == InvokeStatus::UnEnable) result.Message = kDisabledText;
    if (result.Status == InvokeStatus::Success) {
      SetStatus(*response);
      XmlDataTool::CreatResponse(*response, result.Result);
    }
  } catch (...) {
    result.Status = InvokeStatus::Exception;
    result.Message = ExceptionMessage(std::current_exception());
  }
  if (result.Status != InvokeStatus::Success) {
    SetStatus(*response, kFailureStatus, ReasonPhrase(result.Message.value_or(kNotFoundText)));
    response->SetContent({});
  }
  response->Answer();
}

std::shared_ptr<XmlRpcParserPlugin> UseXmlRpc(IPluginsManager& pluginsManager) {
  return UseParserPlugin<XmlRpcParserPlugin>(pluginsManager);
}

void IXmlRpcCallContext::Describe(TypeBuilder<IXmlRpcCallContext>& type) {
  type.Name("IXmlRpcCallContext").With(CallContextTypeAttribute::For<IXmlRpcCallContext>());
}

}  // namespace Corvane
