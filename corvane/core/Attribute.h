#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace Corvane {

/// Base of every attribute: a plain value attached to a type, member, method or parameter
/// description. Attributes are immutable once attached.
struct Attribute {
  virtual ~Attribute() = default;
};

/// The attributes of one description, in the order they were attached.
class AttributeList {
 public:
  template <class A>
  requires std::is_base_of_v<Attribute, std::decay_t<A>>
  void Add(A&& attribute) {
    m_items.push_back(std::make_shared<const std::decay_t<A>>(std::forward<A>(attribute)));
  }
  void Add(std::shared_ptr<const Attribute> attribute) { m_items.push_back(std::move(attribute)); }

  /// The first attribute that is an A or derives from A, or null.
  template <class A>
  const A* Get() const {
    for (const auto& item : m_items) {
      if (auto* found = dynamic_cast<const A*>(item.get())) return found;
    }
    return nullptr;
  }
  template <class A>
  bool Has() const {
    return Get<A>() != nullptr;
  }
  /// Every attribute that is an A or derives from A, in order.
  template <class A>
  std::vector<const A*> All() const {
    std::vector<const A*> found;
    for (const auto& item : m_items) {
      if (auto* a = dynamic_cast<const A*>(item.get())) found.push_back(a);
    }
    return found;
  }
  const std::vector<std::shared_ptr<const Attribute>>& Items() const { return m_items; }
  bool Empty() const { return m_items.empty(); }

 private:
  std::vector<std::shared_ptr<const Attribute>> m_items;
};

}  // namespace Corvane
