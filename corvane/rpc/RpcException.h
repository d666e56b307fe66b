#pragma once

#include <exception>
#include <string>

#include <corvane/core/Exceptions.h>

namespace Corvane {

/// A failure of the RPC framework: a registration the method registry refuses, or a call whose
/// reply reports a failure status.
class RpcException : public CorvaneException {
 public:
  RpcException() : CorvaneException(std::string()) {}
  explicit RpcException(const std::string& message) : CorvaneException(message) {}
  RpcException(const std::string& message, std::exception_ptr inner)
      : CorvaneException(message, std::move(inner)) {}
};

}  // namespace Corvane
