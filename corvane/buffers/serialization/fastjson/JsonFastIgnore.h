#pragma once

#include <corvane/core/Attribute.h>

namespace Corvane {

/// On a property: the built-in JSON codec neither writes nor reads it.
/// `type.Property("Cache", ...).With(JsonFastIgnore{})`
struct JsonFastIgnore : Attribute {};

}  // namespace Corvane
