#pragma once

#include <string>
#include <utility>

#include <corvane/core/Attribute.h>

namespace Corvane {

/// On a described method: registering its object (or, for a static method, its type) with an
/// AppMessenger makes the method a receiver of `Token`, or of the method's name when the token is
/// empty. A method with several of these receives under each token.
struct AppMessageAttribute : Attribute {
  AppMessageAttribute() = default;
  explicit AppMessageAttribute(std::string token) : Token(std::move(token)) {}

  std::string Token;
};

}  // namespace Corvane
