#pragma once

namespace Corvane {

/// Base of every plugin event's data. Event data lives only while the event is raised: a plugin
/// that continues later (in a twin's task) copies what it needs.
struct CorvaneEventArgs {
  virtual ~CorvaneEventArgs() = default;

  /// The plugins' yes-or-no answer to the component; event data of operations that are allowed
  /// by default sets it to true, and a plugin sets it to false to refuse.
  bool IsPermitOperation = false;
  /// Stops the plugin chain and tells the component to skip its own handling.
  bool Handled = false;
};

}  // namespace Corvane
