#include <corvane/core/container/IContainer.h>

namespace Corvane {

namespace detail {

std::string ArgumentTypeText(size_t index) {
  return "无法将第" + std::to_string(index + 1) + "个参数转换为所需的类型。";
}

std::string NoConstructorText(const ServiceType& type) {
  return "没有找到类型" + type.FullName() + "的公共构造函数。";
}

}  // namespace detail

std::string ServiceType::FullName() const {
  return m_entry ? m_entry->Name() : detail::CompilerTypeName(m_index);
}

DependencyDescriptor::DependencyDescriptor(ServiceType fromType)
    : m_fromType(fromType), m_toType(fromType), m_lifetime(Corvane::Lifetime::Transient) {}

DependencyDescriptor::DependencyDescriptor(ServiceType fromType, ServiceType toType,
                                           Corvane::Lifetime lifetime, Creator create)
    : m_fromType(fromType), m_toType(toType), m_lifetime(lifetime), m_create(std::move(create)) {}

DependencyDescriptor::DependencyDescriptor(ServiceType fromType, ServiceType toType,
                                           std::shared_ptr<void> instance, bool owning)
    : m_fromType(fromType),
      m_toType(toType),
      m_lifetime(Corvane::Lifetime::Singleton),
      m_weakInstance(instance) {
  if (owning) m_instance = std::move(instance);
}

DependencyDescriptor::Factory DependencyDescriptor::ImplementationFactory() const {
  std::lock_guard lock(m_mutex);
  return m_factory;
}

void DependencyDescriptor::SetFactory(Factory factory) {
  std::lock_guard lock(m_mutex);
  std::swap(m_factory, factory);
}

std::shared_ptr<void> DependencyDescriptor::ToInstance() const {
  std::lock_guard lock(m_mutex);
  return m_instance ? m_instance : m_weakInstance.lock();
}

std::shared_ptr<void> DependencyDescriptor::ResolveSingleton(IContainer& container,
                                                             const ConstructorArguments& ps) {
  if (auto existing = ToInstance()) return existing;
  if (!m_create) return nullptr;  // a given instance that is gone, or a removal name
  std::lock_guard creating(m_createMutex);
  if (auto existing = ToInstance()) return existing;
  auto made = m_create(container, ps);
  std::lock_guard lock(m_mutex);
  m_instance = made;
  m_weakInstance = made;
  return made;
}

std::shared_ptr<void> DependencyDescriptor::CreateNew(IContainer& container,
                                                      const ConstructorArguments& ps) const {
  return m_create ? m_create(container, ps) : nullptr;
}

std::shared_ptr<DependencyDescriptor> DependencyDescriptor::ForScope(
    const std::shared_ptr<DependencyDescriptor>& self) const {
  if (m_lifetime != Corvane::Lifetime::Scoped) return self;
  Creator create = m_create;
  if (Factory factory = ImplementationFactory()) {
    // The scope keeps what the factory gives it, like any other scoped object.
    create = [factory = std::move(factory)](IContainer& container, const ConstructorArguments&) {
      return factory(container);
    };
  }
  return std::shared_ptr<DependencyDescriptor>(
      new DependencyDescriptor(m_fromType, m_toType, Corvane::Lifetime::Singleton, std::move(create)));
}

}  // namespace Corvane
