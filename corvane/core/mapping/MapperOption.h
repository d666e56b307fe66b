#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace Corvane {

/// Renames and skips for one Mapper call; empty means none.
struct MapperOption {
  /// Target-side names not to copy (a renamed member is checked under its new name).
  std::vector<std::string> IgnoreProperties;
  /// Source member name -> the target member it is copied into.
  std::unordered_map<std::string, std::string> MapperProperties;
};

}  // namespace Corvane
