#pragma once

#include <corvane/webrpc/common/WebCallContext.h>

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
class WebApiCallContext final : public WebCallContext<IWebApiCallContext> {
 public:
  using WebCallContext::WebCallContext;
};

}  // namespace Corvane
