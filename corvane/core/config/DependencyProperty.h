#pragma once

#include <string>
#include <typeindex>
#include <utility>

namespace Corvane {

/// A typed configuration key with its default. Keys are identified by the object itself: two
/// keys of the same name are different keys.
template <class TValue>
class IDependencyProperty {
 public:
  IDependencyProperty() = default;
  IDependencyProperty(const IDependencyProperty&) = delete;
  IDependencyProperty& operator=(const IDependencyProperty&) = delete;
  virtual ~IDependencyProperty() = default;

  /// What a bag gives for this key when nothing is stored: the same object for every bag.
  virtual const TValue& DefauleValue() const = 0;
  virtual const std::string& Name() const = 0;
  /// The class that declares the key.
  virtual std::type_index Owner() const = 0;
};

/// A configuration key. Keys are made once, by Register, and live for the process; declare them
/// as static members (or function-local statics) of the class that owns them:
///   static inline const DependencyProperty<int32_t>& Port =
///       DependencyProperty<int32_t>::Register<SocketConfig>("Port", 5000);
/// A key of a reference kind holds a std::shared_ptr (or std::function, std::string) and its
/// default is shared by every configuration. Immutable, so safe to use from any thread.
template <class TValue>
class DependencyProperty final : public IDependencyProperty<TValue> {
 public:
  /// A new key owned by TOwner. Nothing is checked and no registry is kept.
  template <class TOwner>
  static const DependencyProperty& Register(std::string propertyName, TValue defaultValue) {
    // Keys never die, so that they outlive every bag at exit.
    return *new DependencyProperty(std::move(propertyName), typeid(TOwner), std::move(defaultValue));
  }

  const TValue& DefauleValue() const override { return m_value; }
  const std::string& Name() const override { return m_name; }
  std::type_index Owner() const override { return m_owner; }

 private:
  DependencyProperty(std::string name, const std::type_info& owner, TValue value)
      : m_name(std::move(name)), m_owner(owner), m_value(std::move(value)) {}

  std::string m_name;
  std::type_index m_owner;
  TValue m_value;
};

}  // namespace Corvane
