#pragma once
// Real files for the transfer tests, in a fresh folder per test (see core/FileTestSupport.h).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/FileTestSupport.h"

namespace Corvane::Testing {

namespace fs = std::filesystem;

inline std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

inline std::span<const uint8_t> View(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace Corvane::Testing
