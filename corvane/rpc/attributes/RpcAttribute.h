#pragma once

#include <string>

#include <corvane/core/Attribute.h>
#include <corvane/rpc/registry/MethodFlags.h>

namespace Corvane {

class MethodInstance;

/// Base of the attributes that offer a described method to one RPC dialect (CorvaneRpcAttribute,
/// and the attributes of the web dialects). A method becomes an RPC method by carrying at least
/// one; each dialect offers it under the key its own attribute gives. An attribute on the server
/// type's description stands in for a method that lacks that dialect's attribute.
struct RpcAttribute : Attribute {
  /// The invoke key, when neither MethodInvoke nor an empty text asks for another.
  std::string InvokeKey;
  Corvane::MethodFlags MethodFlags = Corvane::MethodFlags::None;
  /// The key is the method's name (through MethodName) rather than the type-qualified form.
  bool MethodInvoke = false;
  /// A template for the method's name, whose {0} is the described name; empty: the name itself.
  std::string MethodName;

  /// The key under which a dialect offers the method, by the first rule that applies:
  /// MethodInvoke: GetMethodName(method, false); a non-empty InvokeKey: InvokeKey; otherwise the
  /// server type's full name, a dot and the method's name, all lower-cased
  /// ("demo.calculator.add").
  virtual std::string GetInvokenKey(const MethodInstance& methodInstance) const;
  /// MethodName formatted with the method's name (a template that does not format is used as it
  /// is), or the name itself when MethodName is empty; "Async" appended when `isAsync`.
  virtual std::string GetMethodName(const MethodInstance& methodInstance, bool isAsync) const;

 protected:
  RpcAttribute() = default;
};

}  // namespace Corvane
