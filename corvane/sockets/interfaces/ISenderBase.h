#pragma once

namespace Corvane {

/// Something that sends.
class ISenderBase {
 public:
  virtual ~ISenderBase() = default;
  /// True while sends can go out (a connection: while online).
  virtual bool CanSend() const = 0;
};

}  // namespace Corvane
