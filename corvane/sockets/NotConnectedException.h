#pragma once

#include <exception>
#include <string>

#include <corvane/core/Exceptions.h>

namespace Corvane {

/// A raw send on a connection that is not online.
class NotConnectedException : public CorvaneException {
 public:
  /// The message is the text of CorvaneStatus::NotConnected, "客户端没有连接。".
  NotConnectedException();
  explicit NotConnectedException(const std::string& message) : CorvaneException(message) {}
  NotConnectedException(const std::string& message, std::exception_ptr inner)
      : CorvaneException(message, std::move(inner)) {}
};

}  // namespace Corvane
