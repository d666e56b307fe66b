#include <corvane/webrpc/jsonrpc/JsonRpcConfigExtensions.h>

#include <corvane/core/TypeBuilder.h>
#include <corvane/rpc/servers/CallContextTypeAttribute.h>
#include <corvane/sockets/interfaces/ITcpClientBase.h>
#include <corvane/webrpc/jsonrpc/JsonRpcAttribute.h>
#include <corvane/webrpc/jsonrpc/JsonRpcCallContext.h>

namespace Corvane {

const DependencyProperty<JRPT>& JsonRpcConfigExtensions::JRPTProperty() {
  static const auto& property =
      DependencyProperty<JRPT>::Register<JsonRpcConfigExtensions>("JRPT", JRPT::Tcp);
  return property;
}

const Protocol& JsonRpcConfigExtensions::TcpJsonRpc() {
  static const Protocol protocol("TcpJsonRpc");
  return protocol;
}

CorvaneConfig& SetJRPT(CorvaneConfig& config, JRPT value) {
  config.SetValue(JsonRpcConfigExtensions::JRPTProperty(), value);
  return config;
}

void SwitchProtocolToTcpJsonRpc(ITcpClientBase& client) {
  client.SetProtocol(JsonRpcConfigExtensions::TcpJsonRpc());
}

void JsonRpcAttribute::Describe(TypeBuilder<JsonRpcAttribute>& type) {
  type.Name("JsonRpcAttribute");
}

void IJsonRpcCallContext::Describe(TypeBuilder<IJsonRpcCallContext>& type) {
  type.Name("IJsonRpcCallContext").With(CallContextTypeAttribute::For<IJsonRpcCallContext>());
}

}  // namespace Corvane
