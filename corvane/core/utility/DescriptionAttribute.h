#pragma once

#include <string>
#include <utility>

#include <corvane/core/Attribute.h>

namespace Corvane {

/// The description text of a described type, member or enumeration member, such as the message
/// text of a status (read through StringResStore).
struct DescriptionAttribute : Attribute {
  explicit DescriptionAttribute(std::string description) : Description(std::move(description)) {}
  std::string Description;
};

}  // namespace Corvane
