#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <corvane/core/container/IContainer.h>

namespace Corvane {

/// The dependency container of one configuration. It registers itself as IContainer without
/// owning itself; resolving IContainerProvider hands out a new scope, in which scoped
/// registrations are singletons of that scope and all others are shared with this container.
/// Safe to use from any thread; no lock is held while objects are built. Create it through
/// Create(), since it refers to itself weakly.
class Container final : public IContainer {
  struct Passkey {};

 public:
  static std::shared_ptr<Container> Create();
  explicit Container(Passkey) {}

  std::shared_ptr<void> Resolve(const ServiceType& fromType, const ConstructorArguments& ps = {},
                                const std::string& key = {}) override;
  bool IsRegistered(const ServiceType& fromType, const std::string& key = {}) const override;
  void Register(std::shared_ptr<DependencyDescriptor> descriptor, const std::string& key = {}) override;
  void Unregister(const DependencyDescriptor& descriptor, const std::string& key = {}) override;
  std::vector<std::shared_ptr<DependencyDescriptor>> Descriptors() const override;

  /// A new scope over a copy of this container's registrations, owned by the returned provider.
  std::shared_ptr<IContainerProvider> GetScopedContainer();

 private:
  struct RegistrationKey {
    std::type_index Type;
    std::string Key;
    friend bool operator==(const RegistrationKey&, const RegistrationKey&) = default;
  };
  struct RegistrationKeyHash {
    size_t operator()(const RegistrationKey& key) const noexcept;
  };

  std::shared_ptr<DependencyDescriptor> Find(const ServiceType& fromType, const std::string& key) const;
  std::shared_ptr<void> Build(DependencyDescriptor& descriptor, const ConstructorArguments& ps);

  mutable std::mutex m_mutex;
  std::unordered_map<RegistrationKey, std::shared_ptr<DependencyDescriptor>, RegistrationKeyHash>
      m_registrations;
};

}  // namespace Corvane
