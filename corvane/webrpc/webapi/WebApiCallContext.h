#pragma once

#include <memory>
#include <mutex>
#include <stop_token>
#include <utility>

#include <corvane/webrpc/common/IHttpCallContext.h>
#include <corvane/webrpc/jsonrpc/JsonRpcCallContext.h>

namespace Corvane {

template <class T>
class TypeBuilder;

/// What a Web API method learns about its call.
class IWebApiCallContext : public virtual IHttpCallContext {
 public:
  static void Describe(TypeBuilder<IWebApiCallContext>& type);
};

/// The context of one Web API call, made by the plugin for every request it takes. A method may
/// answer the exchange itself through HttpContext(); the plugin then adds nothing.
class WebApiCallContext final : public IWebApiCallContext {
 public:
  WebApiCallContext(std::shared_ptr<ITcpClientBase> client, std::shared_ptr<Corvane::HttpContext> httpContext,
                    std::shared_ptr<Corvane::MethodInstance> methodInstance)
      : m_caller(std::make_shared<ConnectionCaller>(std::move(client))),
        m_httpContext(std::move(httpContext)),
        m_methodInstance(std::move(methodInstance)) {}

  std::shared_ptr<ICaller> Caller() const override { return m_caller; }
  std::shared_ptr<Corvane::MethodInstance> MethodInstance() const override { return m_methodInstance; }
  std::stop_source TokenSource() const override {
    std::call_once(m_tokenOnce, [this] { m_tokenSource = std::stop_source(); });
    return m_tokenSource;
  }
  std::shared_ptr<Corvane::HttpContext> HttpContext() const override { return m_httpContext; }

 private:
  std::shared_ptr<ConnectionCaller> m_caller;
  std::shared_ptr<Corvane::HttpContext> m_httpContext;
  std::shared_ptr<Corvane::MethodInstance> m_methodInstance;
  mutable std::once_flag m_tokenOnce;
  mutable std::stop_source m_tokenSource{std::nostopstate};
};

}  // namespace Corvane
