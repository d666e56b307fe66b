#pragma once

#include <memory>
#include <string>
#include <utility>

#include <corvane/webrpc/common/WebCallContext.h>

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
class XmlRpcCallContext final : public WebCallContext<IXmlRpcCallContext> {
 public:
  XmlRpcCallContext(std::shared_ptr<ITcpClientBase> client, std::shared_ptr<Corvane::HttpContext> httpContext,
                    std::shared_ptr<Corvane::MethodInstance> methodInstance, std::string xmlString)
      : WebCallContext(std::move(client), std::move(httpContext), std::move(methodInstance)),
        m_xmlString(std::move(xmlString)) {}

  const std::string& XmlString() const override { return m_xmlString; }

 private:
  std::string m_xmlString;
};

}  // namespace Corvane
