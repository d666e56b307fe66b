#include <corvane/core/container/Container.h>

#include <algorithm>
#include <functional>

#include <corvane/core/Exceptions.h>

namespace Corvane {

namespace {

/// Marks what this thread is building, so that an object whose construction needs itself is
/// reported instead of recursing (or waiting on its own singleton lock) for ever.
class BuildGuard {
 public:
  BuildGuard(const void* token, const ServiceType& type) {
    auto& building = Building();
    if (std::find(building.begin(), building.end(), token) != building.end()) {
      throw InvalidOperationException("类型" + type.FullName() + "的依赖关系存在循环。");
    }
    building.push_back(token);
  }
  ~BuildGuard() { Building().pop_back(); }
  BuildGuard(const BuildGuard&) = delete;
  BuildGuard& operator=(const BuildGuard&) = delete;

 private:
  static std::vector<const void*>& Building() {
    thread_local std::vector<const void*> building;
    return building;
  }
};

/// A scope as its users see it: resolution only. It owns the scope's container.
class ContainerProvider final : public IContainerProvider {
 public:
  explicit ContainerProvider(std::shared_ptr<Container> container) : m_container(std::move(container)) {}

  std::shared_ptr<void> Resolve(const ServiceType& fromType, const ConstructorArguments& ps,
                                const std::string& key) override {
    return m_container->Resolve(fromType, ps, key);
  }
  bool IsRegistered(const ServiceType& fromType, const std::string& key) const override {
    return m_container->IsRegistered(fromType, key);
  }

 private:
  std::shared_ptr<Container> m_container;
};

}  // namespace

std::shared_ptr<Container> Container::Create() {
  auto container = std::make_shared<Container>(Passkey{});
  container->Register(
      DependencyDescriptor::ForInstance<IContainer>(std::shared_ptr<IContainer>(container), false));
  return container;
}

size_t Container::RegistrationKeyHash::operator()(const RegistrationKey& key) const noexcept {
  return std::hash<std::type_index>()(key.Type) * 31 + std::hash<std::string>()(key.Key);
}

std::shared_ptr<void> Container::Resolve(const ServiceType& fromType, const ConstructorArguments& ps,
                                         const std::string& key) {
  if (fromType == ServiceType::Of<IContainerProvider>()) {
    return std::static_pointer_cast<void>(GetScopedContainer());
  }
  if (auto descriptor = Find(fromType, key)) return Build(*descriptor, ps);
  if (fromType.BuildToken() == nullptr) return nullptr;
  BuildGuard guard(fromType.BuildToken(), fromType);
  return fromType.CreateUnregistered(*this, ps);
}

std::shared_ptr<void> Container::Build(DependencyDescriptor& descriptor, const ConstructorArguments& ps) {
  BuildGuard guard(&descriptor, descriptor.ToType());
  if (auto factory = descriptor.ImplementationFactory()) return factory(*this);
  if (descriptor.Lifetime() == Lifetime::Singleton) return descriptor.ResolveSingleton(*this, ps);
  return descriptor.CreateNew(*this, ps);
}

bool Container::IsRegistered(const ServiceType& fromType, const std::string& key) const {
  return Find(fromType, key) != nullptr;
}

std::shared_ptr<DependencyDescriptor> Container::Find(const ServiceType& fromType,
                                                      const std::string& key) const {
  std::lock_guard lock(m_mutex);
  auto found = m_registrations.find(RegistrationKey{fromType.Index(), key});
  return found == m_registrations.end() ? nullptr : found->second;
}

void Container::Register(std::shared_ptr<DependencyDescriptor> descriptor, const std::string& key) {
  if (!descriptor) throw ArgumentNullException("descriptor");
  RegistrationKey registration{descriptor->FromType().Index(), key};
  std::lock_guard lock(m_mutex);
  // The replaced descriptor leaves through `descriptor`, after the lock: its objects' destructors
  // may call back into this container.
  std::swap(m_registrations[std::move(registration)], descriptor);
}

void Container::Unregister(const DependencyDescriptor& descriptor, const std::string& key) {
  std::shared_ptr<DependencyDescriptor> removed;
  std::lock_guard lock(m_mutex);
  auto found = m_registrations.find(RegistrationKey{descriptor.FromType().Index(), key});
  if (found == m_registrations.end()) return;
  removed = std::move(found->second);
  m_registrations.erase(found);
}

std::vector<std::shared_ptr<DependencyDescriptor>> Container::Descriptors() const {
  std::lock_guard lock(m_mutex);
  std::vector<std::shared_ptr<DependencyDescriptor>> descriptors;
  descriptors.reserve(m_registrations.size());
  for (const auto& [key, descriptor] : m_registrations) descriptors.push_back(descriptor);
  return descriptors;
}

std::shared_ptr<IContainerProvider> Container::GetScopedContainer() {
  auto scope = Create();
  std::vector<std::pair<RegistrationKey, std::shared_ptr<DependencyDescriptor>>> registrations;
  {
    std::lock_guard lock(m_mutex);
    registrations.assign(m_registrations.begin(), m_registrations.end());
  }
  for (auto& [key, descriptor] : registrations) descriptor = descriptor->ForScope(descriptor);
  {
    std::lock_guard lock(scope->m_mutex);
    // The scope's own IContainer registration stays.
    for (auto& [key, descriptor] : registrations)
      scope->m_registrations.try_emplace(key, std::move(descriptor));
  }
  return std::make_shared<ContainerProvider>(std::move(scope));
}

}  // namespace Corvane
