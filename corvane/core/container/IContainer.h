#pragma once
// The dependency container's vocabulary: the identity of a requested type (ServiceType), one
// registration (DependencyDescriptor) and the two interfaces through which components resolve
// (IContainerProvider) and register (IContainer). The typed helpers that callers use are in
// ContainerExtension.h; how a class asks for its dependencies is in Injection.h.
//
// Objects cross the untyped interface as std::shared_ptr<void> pointing at an object of the
// requested type, so that the typed helpers can convert back without a check.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/core/reflection/TypeName.h>

namespace Corvane {

class IContainer;

/// Explicit constructor arguments, by position: each element holds exactly the parameter's type
/// (a text literal may stand for a std::string), or nothing for an empty argument.
using ConstructorArguments = std::vector<std::any>;

namespace detail {
// Defined in Injection.h, which this header includes at its end.
template <class T>
std::shared_ptr<void> CreateUnregistered(IContainer& container, const ConstructorArguments& ps);
template <class TFrom, class TTo>
std::shared_ptr<void> CreateRegistered(IContainer& container, const ConstructorArguments& ps);
template <class T>
std::string DescribedName();

struct ServiceTypeEntry {
  std::type_index Index;
  std::string (*Name)();
  std::shared_ptr<void> (*CreateUnregistered)(IContainer&, const ConstructorArguments&);
};
}  // namespace detail

/// The identity of a C++ type to the container. Two ServiceTypes are equal when they name the
/// same type. One made by Of<T>() also knows how to build an unregistered T; one made from a
/// run-time type (an instance's dynamic type) does not.
class ServiceType {
 public:
  template <class T>
  static ServiceType Of() {
    using U = std::remove_cv_t<T>;
    static const detail::ServiceTypeEntry entry{typeid(U), &detail::DescribedName<U>,
                                                &detail::CreateUnregistered<U>};
    return ServiceType(entry);
  }
  /// The type of an object known only at run time.
  static ServiceType OfRuntime(const std::type_info& type) { return ServiceType(std::type_index(type)); }

  std::type_index Index() const { return m_index; }
  /// The described full name ("Demo.Calculator") when the type has a description, else the
  /// compiler's spelling of the type. For messages only.
  std::string FullName() const;

  /// Builds an unregistered object of this type, or returns null for a type the container does
  /// not create (interfaces, abstract classes, numbers, text, classes that ask for null).
  std::shared_ptr<void> CreateUnregistered(IContainer& container, const ConstructorArguments& ps) const {
    return m_entry ? m_entry->CreateUnregistered(container, ps) : nullptr;
  }
  /// What identifies an unregistered build of this type while it runs; null for run-time types.
  const void* BuildToken() const { return m_entry; }

  friend bool operator==(const ServiceType& a, const ServiceType& b) { return a.m_index == b.m_index; }

 private:
  explicit ServiceType(const detail::ServiceTypeEntry& entry) : m_index(entry.Index), m_entry(&entry) {}
  explicit ServiceType(std::type_index index) : m_index(index) {}

  std::type_index m_index;
  const detail::ServiceTypeEntry* m_entry = nullptr;
};

enum class Lifetime : int32_t { Singleton = 0, Scoped = 1, Transient = 2 };

/// One registration: what is asked for (FromType), what is built (ToType), how long it lives,
/// and the instance of a singleton once there is one. Descriptors are shared between a container
/// and its scopes, so a singleton is the same object in all of them. Safe to use from any thread.
/// The container never disposes what a descriptor holds; the last owner releases it.
class DependencyDescriptor {
 public:
  /// Called on every resolve, even for a singleton, with the resolving container.
  using Factory = std::function<std::shared_ptr<void>(IContainer& container)>;
  using Creator = std::function<std::shared_ptr<void>(IContainer& container, const ConstructorArguments& ps)>;

  /// Names a registration to remove; it resolves to nothing.
  explicit DependencyDescriptor(ServiceType fromType);
  DependencyDescriptor(const DependencyDescriptor&) = delete;
  DependencyDescriptor& operator=(const DependencyDescriptor&) = delete;

  /// A TFrom built by the container as a TTo (see Injection.h for how a TTo is built).
  template <class TFrom, class TTo = TFrom>
  static std::shared_ptr<DependencyDescriptor> ForType(Lifetime lifetime) {
    static_assert(std::is_base_of_v<TFrom, TTo> || std::is_same_v<TFrom, TTo>, "TTo must derive from TFrom");
    static_assert(std::is_class_v<TTo> && !std::is_abstract_v<TTo>,
                  "the container can only build concrete classes");
    return std::shared_ptr<DependencyDescriptor>(new DependencyDescriptor(
        ServiceType::Of<TFrom>(), ServiceType::Of<TTo>(), lifetime, &detail::CreateRegistered<TFrom, TTo>));
  }
  /// A singleton holding `instance`: under TFrom, or under the instance's dynamic type when
  /// TFrom is void. `owning` false keeps only a weak reference: the registration then resolves
  /// to null once the object is gone, and never keeps it alive (for back references).
  template <class TFrom = void, class TTo>
  static std::shared_ptr<DependencyDescriptor> ForInstance(std::shared_ptr<TTo> instance, bool owning = true);

  const ServiceType& FromType() const { return m_fromType; }
  const ServiceType& ToType() const { return m_toType; }
  Corvane::Lifetime Lifetime() const { return m_lifetime; }

  Factory ImplementationFactory() const;
  /// Makes every resolve of this registration call `factory` (also for a singleton; inside a
  /// scope, a scoped registration calls it once). InvalidCastException when TFrom is not
  /// FromType().
  template <class TFrom>
  void SetImplementationFactory(std::function<std::shared_ptr<TFrom>(IContainer&)> factory);

  /// The singleton's instance once created or given; null before, and for other lifetimes.
  std::shared_ptr<void> ToInstance() const;

 private:
  friend class Container;

  DependencyDescriptor(ServiceType fromType, ServiceType toType, Corvane::Lifetime lifetime, Creator create);
  DependencyDescriptor(ServiceType fromType, ServiceType toType, std::shared_ptr<void> instance, bool owning);
  void SetFactory(Factory factory);
  /// The one instance, built on first use; concurrent first resolves build it once.
  std::shared_ptr<void> ResolveSingleton(IContainer& container, const ConstructorArguments& ps);
  std::shared_ptr<void> CreateNew(IContainer& container, const ConstructorArguments& ps) const;
  /// The descriptor a scope uses: a scoped registration becomes a singleton of that scope.
  std::shared_ptr<DependencyDescriptor> ForScope(const std::shared_ptr<DependencyDescriptor>& self) const;

  ServiceType m_fromType;
  ServiceType m_toType;
  Corvane::Lifetime m_lifetime;
  Creator m_create;  // empty for given instances and removal names
  mutable std::mutex m_mutex;
  Factory m_factory;
  std::shared_ptr<void> m_instance;
  std::weak_ptr<void> m_weakInstance;
  std::mutex m_createMutex;  // held while the singleton is being built
};

/// Resolves objects. Safe to use from any thread.
class IContainerProvider {
 public:
  virtual ~IContainerProvider() = default;

  /// The object registered for `fromType` under `key` (a pointer to a fromType), or, when none
  /// is registered, a new unregistered one (see ServiceType::CreateUnregistered), or null.
  /// Resolving IContainerProvider itself gives a new scope. Failures of constructors pass to the
  /// caller; a dependency cycle throws InvalidOperationException.
  virtual std::shared_ptr<void> Resolve(const ServiceType& fromType, const ConstructorArguments& ps = {},
                                        const std::string& key = {}) = 0;
  /// True when `fromType` has a registration under exactly this key.
  virtual bool IsRegistered(const ServiceType& fromType, const std::string& key = {}) const = 0;
};

/// A provider that also takes registrations. Registrations are keyed by (type, key).
class IContainer : public IContainerProvider {
 public:
  /// Stores the descriptor under its FromType and `key`, replacing what was there.
  virtual void Register(std::shared_ptr<DependencyDescriptor> descriptor, const std::string& key = {}) = 0;
  /// Removes the registration of the descriptor's FromType under `key`, if any.
  virtual void Unregister(const DependencyDescriptor& descriptor, const std::string& key = {}) = 0;
  /// A snapshot of every registration.
  virtual std::vector<std::shared_ptr<DependencyDescriptor>> Descriptors() const = 0;
};

template <class TFrom, class TTo>
std::shared_ptr<DependencyDescriptor> DependencyDescriptor::ForInstance(std::shared_ptr<TTo> instance,
                                                                        bool owning) {
  std::shared_ptr<void> object;
  ServiceType dynamicType = ServiceType::Of<TTo>();
  if constexpr (std::is_polymorphic_v<TTo>) {
    if (instance) dynamicType = ServiceType::OfRuntime(typeid(*instance));
  }
  if constexpr (std::is_void_v<TFrom>) {
    // Registered under the dynamic type, so point at the whole object.
    if constexpr (std::is_polymorphic_v<TTo>) {
      object = std::shared_ptr<void>(instance,
                                     dynamic_cast<void*>(const_cast<std::remove_cv_t<TTo>*>(instance.get())));
    } else {
      object = instance;
    }
    return std::shared_ptr<DependencyDescriptor>(
        new DependencyDescriptor(dynamicType, dynamicType, std::move(object), owning));
  } else {
    static_assert(std::is_convertible_v<TTo*, TFrom*>, "the instance must be a TFrom");
    object = std::shared_ptr<TFrom>(std::move(instance));
    return std::shared_ptr<DependencyDescriptor>(
        new DependencyDescriptor(ServiceType::Of<TFrom>(), dynamicType, std::move(object), owning));
  }
}

template <class TFrom>
void DependencyDescriptor::SetImplementationFactory(
    std::function<std::shared_ptr<TFrom>(IContainer&)> factory) {
  if (!(ServiceType::Of<TFrom>() == m_fromType)) {
    throw InvalidCastException("工厂的类型与注册的类型" + m_fromType.FullName() + "不符。");
  }
  if (!factory) {
    SetFactory(nullptr);
    return;
  }
  SetFactory([factory = std::move(factory)](IContainer& container) -> std::shared_ptr<void> {
    return factory(container);
  });
}

}  // namespace Corvane

#include <corvane/core/container/Injection.h>
