#pragma once

#include <memory>
#include <string>

#include <corvane/core/Task.h>
#include <corvane/sockets/interfaces/IRequestInfo.h>

namespace Corvane {

/// Sends request objects to a service's connection named by its ID.
class IIDRequsetInfoSender {
 public:
  virtual ~IIDRequsetInfoSender() = default;

  /// The connection's own Send(requestInfo). ClientNotFindException for an ID that is not
  /// registered.
  virtual void Send(const std::string& id, IRequestInfo& requestInfo) = 0;
  /// As Send, on the worker pool; the task keeps the object. The ID is looked up at the call.
  virtual Task<void> SendAsync(const std::string& id, std::shared_ptr<IRequestInfo> requestInfo) = 0;
};

}  // namespace Corvane
