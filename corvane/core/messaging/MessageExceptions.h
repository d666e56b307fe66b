#pragma once

#include <corvane/core/Exceptions.h>

namespace Corvane {

/// A message was sent under a token that nothing is registered for.
class MessageNotFoundException : public CorvaneException {
 public:
  using CorvaneException::CorvaneException;
};

/// A receiver was registered under a token that already has one, and the messenger allows one only.
class MessageRegisteredException : public CorvaneException {
 public:
  using CorvaneException::CorvaneException;
};

}  // namespace Corvane
