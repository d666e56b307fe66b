#pragma once

#include <any>
#include <mutex>
#include <type_traits>
#include <unordered_map>

#include <corvane/core/DisposableObject.h>
#include <corvane/core/config/DependencyProperty.h>

namespace Corvane {

/// A bag of values keyed by property objects. Safe to use from any thread at once; the last
/// SetValue to complete is the value that stays. Values come back as copies.
class IDependencyObject {
 public:
  virtual ~IDependencyObject() = default;

  /// The stored value, or the property's default when nothing is stored.
  template <class T>
  T GetValue(const IDependencyProperty<T>& property) const {
    std::any stored = GetBox(&property);
    return stored.has_value() ? std::any_cast<T>(std::move(stored)) : property.DefauleValue();
  }
  /// True when a value is stored, also a stored null.
  template <class T>
  bool HasValue(const IDependencyProperty<T>& property) const {
    return HasBox(&property);
  }
  template <class T>
  IDependencyObject& RemoveValue(const IDependencyProperty<T>& property) {
    RemoveBox(&property);
    return *this;
  }
  /// Stores the value, replacing one stored before. A stored null is a value, not the default.
  template <class T>
  IDependencyObject& SetValue(const IDependencyProperty<T>& property, std::type_identity_t<T> value) {
    SetBox(&property, std::any(std::move(value)));
    return *this;
  }

 protected:
  // The stored values by the address of their property; a box always holds the property's type.
  virtual std::any GetBox(const void* property) const = 0;
  virtual bool HasBox(const void* property) const = 0;
  virtual void RemoveBox(const void* property) = 0;
  virtual void SetBox(const void* property, std::any value) = 0;
};

/// The property-bag base of configurations and socket objects. Dispose clears the values, after
/// which every property reads its default again; the bag stays usable.
class DependencyObject : public DisposableObject, public IDependencyObject {
 public:
  using DisposableObject::Dispose;

 protected:
  void Dispose(bool disposing) override;

  std::any GetBox(const void* property) const override;
  bool HasBox(const void* property) const override;
  void RemoveBox(const void* property) override;
  void SetBox(const void* property, std::any value) override;

 private:
  mutable std::mutex m_mutex;
  std::unordered_map<const void*, std::any> m_dp;
};

}  // namespace Corvane
