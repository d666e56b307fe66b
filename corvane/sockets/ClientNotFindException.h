#pragma once

#include <string_view>

#include <corvane/core/Exceptions.h>

namespace Corvane {

/// A connection ID that a service does not have.
class ClientNotFindException : public CorvaneException {
 public:
  /// The message is the text of CorvaneStatus::ClientNotFind with the ID: "没有找到ID为{0}的客户端。".
  explicit ClientNotFindException(std::string_view id);
};

}  // namespace Corvane
