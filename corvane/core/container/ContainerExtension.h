#pragma once
// Typed registration and resolution. Every register and unregister form returns the container,
// so that calls chain; a key defaults to the empty text.
//
//   RegisterSingleton<ILog, LoggerGroup>(container);        // built once, on first resolve
//   RegisterTransient<IGreeter, Greeter>(container, "en");  // a new Greeter per resolve
//   RegisterSingleton<ILog>(container, myLogger);            // a given instance
//   std::shared_ptr<ILog> log = Resolve<ILog>(container);    // null when it cannot be had

#include <memory>
#include <string>

#include <corvane/core/Exceptions.h>
#include <corvane/core/container/IContainer.h>

namespace Corvane {

/// The container's T under `key`: a registered one, else a new unregistered concrete T, else null.
template <class T>
std::shared_ptr<T> Resolve(IContainerProvider& provider, const ConstructorArguments& ps,
                           const std::string& key = {}) {
  return std::static_pointer_cast<T>(provider.Resolve(ServiceType::Of<T>(), ps, key));
}
template <class T>
std::shared_ptr<T> Resolve(IContainerProvider& provider, const std::string& key = {}) {
  return Resolve<T>(provider, ConstructorArguments(), key);
}

template <class T>
bool IsRegistered(const IContainerProvider& provider, const std::string& key = {}) {
  return provider.IsRegistered(ServiceType::Of<T>(), key);
}

/// `instance` as a singleton: under TFrom, or under the instance's dynamic type when TFrom is
/// left out. ArgumentNullException ("instance") when it is null.
template <class TFrom = void, class TTo>
IContainer& RegisterSingleton(IContainer& container, std::shared_ptr<TTo> instance,
                              const std::string& key = {}) {
  if (!instance) throw ArgumentNullException("instance");
  container.Register(DependencyDescriptor::ForInstance<TFrom>(std::move(instance)), key);
  return container;
}
/// `instance` as a singleton that the container does not keep alive: it resolves to null once
/// the object is gone. For objects that own the container themselves.
template <class TFrom = void, class TTo>
IContainer& RegisterSingleton(IContainer& container, const std::weak_ptr<TTo>& instance,
                              const std::string& key = {}) {
  auto alive = instance.lock();
  if (!alive) throw ArgumentNullException("instance");
  container.Register(DependencyDescriptor::ForInstance<TFrom>(std::move(alive), false), key);
  return container;
}

/// TFrom built once as a TTo, on first resolve.
template <class TFrom, class TTo = TFrom>
IContainer& RegisterSingleton(IContainer& container, const std::string& key = {}) {
  container.Register(DependencyDescriptor::ForType<TFrom, TTo>(Lifetime::Singleton), key);
  return container;
}
/// TFrom built as a new TTo on every resolve.
template <class TFrom, class TTo = TFrom>
IContainer& RegisterTransient(IContainer& container, const std::string& key = {}) {
  container.Register(DependencyDescriptor::ForType<TFrom, TTo>(Lifetime::Transient), key);
  return container;
}
/// TFrom built as a TTo once per scope; from the root container, on every resolve.
template <class TFrom, class TTo = TFrom>
IContainer& RegisterScoped(IContainer& container, const std::string& key = {}) {
  container.Register(DependencyDescriptor::ForType<TFrom, TTo>(Lifetime::Scoped), key);
  return container;
}

inline IContainer& Unregister(IContainer& container, const ServiceType& fromType,
                              const std::string& key = {}) {
  container.Unregister(DependencyDescriptor(fromType), key);
  return container;
}
template <class T>
IContainer& Unregister(IContainer& container, const std::string& key = {}) {
  return Unregister(container, ServiceType::Of<T>(), key);
}

}  // namespace Corvane
