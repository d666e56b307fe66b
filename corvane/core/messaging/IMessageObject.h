#pragma once

namespace Corvane {

/// Marks a class whose described methods may receive messages of an AppMessenger. The messenger
/// holds such an object weakly, so registering it keeps nothing alive.
class IMessageObject {
 public:
  virtual ~IMessageObject() = default;
};

}  // namespace Corvane
