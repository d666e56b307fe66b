#pragma once

#include <atomic>
#include <cstdint>

namespace Corvane {

enum class OptimizedPlatforms : int32_t { None = 0, EngineHost = 1 };

/// Process-wide switches, set once by the host application before any component is created.
class GlobalEnvironment {
 public:
  static OptimizedPlatforms GetOptimizedPlatforms() { return Platforms().load(std::memory_order_relaxed); }
  static void SetOptimizedPlatforms(OptimizedPlatforms value) {
    Platforms().store(value, std::memory_order_relaxed);
  }

 private:
  static std::atomic<OptimizedPlatforms>& Platforms() {
    static std::atomic<OptimizedPlatforms> value{OptimizedPlatforms::None};
    return value;
  }
};

}  // namespace Corvane
