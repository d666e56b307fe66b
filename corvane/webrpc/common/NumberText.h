#pragma once

#include <charconv>
#include <string>

namespace Corvane {

/// The shortest decimal text of a number that reads back the same, with a point and no grouping,
/// whatever the locale.
template <class N>
std::string NumberText(N number) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
  (void)error;  // 64 characters hold every number
  return std::string(buffer, end);
}

}  // namespace Corvane
