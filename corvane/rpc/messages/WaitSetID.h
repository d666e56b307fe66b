#pragma once

#include <optional>
#include <string>

#include <corvane/core/TypeBuilder.h>
#include <corvane/core/waits/IWaitResult.h>

namespace Corvane {

/// An ID reset, as request (-1) and reply (-1001), carried as a FastBinary object: the
/// connection's current ID and the one asked for. The reply has status 1 (done) or 2 (refused,
/// with the reason in Message).
struct WaitSetID : WaitResult {
  std::optional<std::string> OldID;
  std::optional<std::string> NewID;

  static void Describe(TypeBuilder<WaitSetID>& type);
};

}  // namespace Corvane
