#pragma once

#include <memory>

#include <corvane/rpc/servers/ICallContext.h>

namespace Corvane {

class HttpContext;

/// A call context of a web dialect whose call may have come over HTTP.
class IHttpCallContext : public virtual ICallContext {
 public:
  /// The exchange that carried the call; null when it came another way (TCP, WebSocket).
  virtual std::shared_ptr<Corvane::HttpContext> HttpContext() const = 0;
};

}  // namespace Corvane
