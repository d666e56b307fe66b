#pragma once

#include <optional>
#include <string>
#include <utility>

#include <corvane/core/Attribute.h>
#include <corvane/core/Exceptions.h>

namespace Corvane {

/// On a data type's description: the name its data class has in generated proxy text (none:
/// its short name).
///   type.Name("UserRecord").Namespace("Demo").With(RpcProxyAttribute{"User"});
struct RpcProxyAttribute : Attribute {
  RpcProxyAttribute() = default;
  /// ArgumentException ("className") for an empty name.
  explicit RpcProxyAttribute(std::string className) : ClassName(std::move(className)) {
    if (ClassName->empty()) throw ArgumentException("“className”不能为 null 或空。", "className");
  }

  std::optional<std::string> ClassName;
};

/// On a type's description: the code module (the unit the proxy generator allows or ignores as a
/// whole) the type belongs to. Types without it belong to the unnamed module "".
struct ProxyModuleAttribute : Attribute {
  explicit ProxyModuleAttribute(std::string name) : Name(std::move(name)) {}
  std::string Name;
};

}  // namespace Corvane
