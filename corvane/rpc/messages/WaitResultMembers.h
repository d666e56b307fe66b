#pragma once

#include <optional>
#include <string>
#include <type_traits>

#include <corvane/core/TypeBuilder.h>
#include <corvane/core/waits/IWaitResult.h>

namespace Corvane {

/// Describes the three members that a control object inherits from WaitResult (Message, Sign and
/// Status), after the object's own fields, which is where FastBinary writes a base's members.
template <class T>
requires std::is_base_of_v<WaitResult, T>
void DescribeWaitResultMembers(TypeBuilder<T>& type) {
  type.Property("Message", &WaitResult::Message, &WaitResult::SetMessage);
  type.Property("Sign", &WaitResult::Sign, &WaitResult::SetSign);
  type.Property("Status", &WaitResult::Status, &WaitResult::SetStatus);
}

}  // namespace Corvane
