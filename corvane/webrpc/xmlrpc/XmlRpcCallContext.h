#pragma once

#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <utility>

#include <corvane/webrpc/common/IHttpCallContext.h>
#include <corvane/webrpc/jsonrpc/JsonRpcCallContext.h>

namespace Corvane {

template <class T>
class TypeBuilder;

/// What an XML-RPC method learns about its call, beside ICallContext.
class IXmlRpcCallContext : public virtual IHttpCallContext {
 public:
  /// The request body as received.
  virtual const std::string& XmlString() const = 0;
  static void Describe(TypeBuilder<IXmlRpcCallContext>& type);
};

/// The context of one XML-RPC call, made by the service plugin. A method receives it (as
/// std::shared_ptr<IXmlRpcCallContext> or <ICallContext>) under MethodFlags::IncludeCallContext.
class XmlRpcCallContext final : public IXmlRpcCallContext {
 public:
  XmlRpcCallContext(std::shared_ptr<ITcpClientBase> client, std::shared_ptr<Corvane::HttpContext> httpContext,
                    std::shared_ptr<Corvane::MethodInstance> methodInstance, std::string xmlString)
      : m_caller(std::make_shared<ConnectionCaller>(std::move(client))),
        m_httpContext(std::move(httpContext)),
        m_methodInstance(std::move(methodInstance)),
        m_xmlString(std::move(xmlString)) {}

  std::shared_ptr<ICaller> Caller() const override { return m_caller; }
  std::shared_ptr<Corvane::MethodInstance> MethodInstance() const override { return m_methodInstance; }
  /// Made on first use and kept; nothing in the service stops it.
  std::stop_source TokenSource() const override {
    std::call_once(m_tokenOnce, [this] { m_tokenSource = std::stop_source(); });
    return m_tokenSource;
  }
  std::shared_ptr<Corvane::HttpContext> HttpContext() const override { return m_httpContext; }
  const std::string& XmlString() const override { return m_xmlString; }

 private:
  std::shared_ptr<ConnectionCaller> m_caller;
  std::shared_ptr<Corvane::HttpContext> m_httpContext;
  std::shared_ptr<Corvane::MethodInstance> m_methodInstance;
  std::string m_xmlString;
  mutable std::once_flag m_tokenOnce;
  mutable std::stop_source m_tokenSource{std::nostopstate};
};

}  // namespace Corvane
