#pragma once

#include <memory>

#include <corvane/core/Task.h>
#include <corvane/sockets/interfaces/IRequestInfo.h>
#include <corvane/sockets/interfaces/ISenderBase.h>

namespace Corvane {

/// Sends request objects, which the adapter turns into bytes.
class IRequsetInfoSender : public virtual ISenderBase {
 public:
  /// NotSupportedException ("当前适配器不支持对象发送。") when the adapter cannot frame objects.
  virtual void Send(IRequestInfo& requestInfo) = 0;
  /// As Send, on the worker pool; the task keeps the object.
  virtual Task<void> SendAsync(std::shared_ptr<IRequestInfo> requestInfo) = 0;
};

}  // namespace Corvane
