#pragma once

#include <memory>

#include <corvane/core/Exceptions.h>
#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/core/container/ContainerExtension.h>

namespace Corvane::detail {

/// The T registered in the configuration's container, else a new one: the component a builder
/// sets up.
template <class T>
std::shared_ptr<T> NewComponent(const CorvaneConfig& config) {
  auto container = config.Container();
  if (container && IsRegistered<T>(*container)) {
    if (auto registered = Resolve<T>(*container)) return registered;
  }
  return std::make_shared<T>();
}

/// NewComponent, set up with `config` and started: a service or a session. ArgumentNullException
/// for a null configuration; a failure of Setup or Start reaches the caller, and the half-built
/// component goes with the last handle to it.
template <class T>
std::shared_ptr<T> NewStartedComponent(const std::shared_ptr<CorvaneConfig>& config) {
  if (!config) throw ArgumentNullException("config");
  auto component = NewComponent<T>(*config);
  component->Setup(config);
  component->Start();
  return component;
}

}  // namespace Corvane::detail
