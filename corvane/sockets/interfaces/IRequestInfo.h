#pragma once

namespace Corvane {

/// Marker base of the request objects that an adapter cuts from received bytes or frames for
/// sending.
class IRequestInfo {
 public:
  virtual ~IRequestInfo() = default;
};

}  // namespace Corvane
