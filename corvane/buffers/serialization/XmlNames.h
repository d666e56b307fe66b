#pragma once

#include <string_view>

namespace Corvane {

/// Whether `name` is an XML 1.0 name (a name start character, then name characters; UTF-8).
bool IsXmlName(std::string_view name);

}  // namespace Corvane
