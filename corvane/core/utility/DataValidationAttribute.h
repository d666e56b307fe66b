#pragma once

#include <corvane/core/Attribute.h>

namespace Corvane {

/// A marker that a member's value is to be validated. It carries nothing, and nothing in the
/// framework reads it.
struct DataValidationAttribute : Attribute {};

}  // namespace Corvane
