#pragma once

#include <memory>
#include <string>
#include <utility>

#include <corvane/webrpc/common/WebCallContext.h>
#include <corvane/webrpc/jsonrpc/JsonRpcConfigExtensions.h>
#include <corvane/webrpc/jsonrpc/JsonRpcMessages.h>

namespace Corvane {

/// What a JSON-RPC method learns about its call, beside ICallContext.
class IJsonRpcCallContext : public virtual IHttpCallContext {
 public:
  /// The request text as received.
  virtual const std::string& JsonString() const = 0;
  /// The parsed request; null until it has been read.
  virtual std::shared_ptr<const Corvane::JsonRpcContext> JsonRpcContext() const = 0;
  virtual Corvane::JRPT JRPT() const = 0;
  static void Describe(TypeBuilder<IJsonRpcCallContext>& type);
};

/// The context of one JSON-RPC request, made by the service plugin for every request it takes.
/// A method receives it (as std::shared_ptr<IJsonRpcCallContext> or <ICallContext>) under
/// MethodFlags::IncludeCallContext. The plugin fills it before the method runs; afterwards it is
/// read-only, apart from the cancellation source.
class JsonRpcCallContext final : public WebCallContext<IJsonRpcCallContext> {
 public:
  JsonRpcCallContext(std::shared_ptr<ITcpClientBase> client, Corvane::JRPT jrpt, std::string jsonString,
                     std::shared_ptr<Corvane::HttpContext> httpContext = nullptr)
      : WebCallContext(std::move(client), std::move(httpContext), nullptr),
        m_jrpt(jrpt),
        m_jsonString(std::move(jsonString)) {}

  const std::string& JsonString() const override { return m_jsonString; }
  std::shared_ptr<const Corvane::JsonRpcContext> JsonRpcContext() const override { return m_context; }
  void SetJsonRpcContext(std::shared_ptr<const Corvane::JsonRpcContext> value) {
    m_context = std::move(value);
  }
  Corvane::JRPT JRPT() const override { return m_jrpt; }

 private:
  Corvane::JRPT m_jrpt;
  std::string m_jsonString;
  std::shared_ptr<const Corvane::JsonRpcContext> m_context;
};

}  // namespace Corvane
