#pragma once

#include <exception>
#include <string>

#include <corvane/core/Exceptions.h>

namespace Corvane {

/// Data longer than a limit of an adapter (its MaxPackageSize, or what its header can express).
class OverlengthException : public CorvaneException {
 public:
  OverlengthException() : CorvaneException("数据长度超出限制。") {}
  explicit OverlengthException(const std::string& message) : CorvaneException(message) {}
  OverlengthException(const std::string& message, std::exception_ptr inner)
      : CorvaneException(message, std::move(inner)) {}
};

}  // namespace Corvane
