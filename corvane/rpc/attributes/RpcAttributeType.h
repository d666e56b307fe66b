#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include <corvane/core/TypeBuilder.h>
#include <corvane/rpc/attributes/RpcAttribute.h>

namespace Corvane {

/// One class of RPC attribute, known at run time: how the registry recognises a dialect's
/// attribute among a description's attributes, and the key that names the dialect. The class
/// describes itself with its declared name (type.Name("JsonRpcAttribute")). Instances live for the
/// process; use them from any thread.
class RpcAttributeType {
 public:
  /// `attribute` as an RpcAttribute of this class (or of one derived from it), else null.
  using MatchFn = const RpcAttribute* (*)(const Attribute& attribute);

  template <class A>
  requires std::is_base_of_v<RpcAttribute, A>
  static const RpcAttributeType& Of() {
    static const RpcAttributeType type(TypeOf<A>(), [](const Attribute& attribute) -> const RpcAttribute* {
      return dynamic_cast<const A*>(&attribute);
    });
    return type;
  }

  const TypeInfo& Info() const { return m_info; }
  /// The described class name without any "Attribute", lower-cased: "corvanerpc".
  const std::string& Key() const { return m_key; }
  MatchFn Matcher() const { return m_match; }
  const RpcAttribute* Match(const Attribute& attribute) const { return m_match(attribute); }

  /// The key of a class name: every "Attribute" removed, lower-cased.
  static std::string KeyOf(std::string_view className);

 private:
  RpcAttributeType(const TypeInfo& info, MatchFn match)
      : m_info(info), m_key(KeyOf(info.Name())), m_match(match) {}

  const TypeInfo& m_info;
  std::string m_key;
  MatchFn m_match;
};

}  // namespace Corvane
