#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <corvane/core/Attribute.h>
#include <corvane/rpc/registry/MethodFlags.h>

namespace Corvane {

class MethodInstance;

/// Base of the attributes that offer a described method to one RPC dialect (CorvaneRpcAttribute,
/// and the attributes of the web dialects). A method becomes an RPC method by carrying at least
/// one; each dialect offers it under the key its own attribute gives. An attribute on the server
/// type's description stands in for a method that lacks that dialect's attribute.
struct RpcAttribute : Attribute {
  /// Proxy generation: the exceptions a generated call documents, as (full type name, text), in
  /// order.
  std::vector<std::pair<std::string, std::string>> Exceptions{
      {"System.TimeoutException", "调用超时"},
      {"Corvane.Rpc.RpcInvokeException", "Rpc调用异常"},
      {"System.Exception", "其他异常"}};
  /// Proxy generation: which forms of the method are generated (CodeGeneratorFlag bits of the web
  /// RPC library; 1932 is every synchronous and asynchronous form of the extension, the proxy
  /// class and the interface).
  int32_t GeneratorFlag = 1932;
  /// Proxy generation: the client types (full names) a generated extension method accepts.
  std::vector<std::string> GenericConstraintTypes{"Corvane.Rpc.IRpcClient"};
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
  /// The client types of GenericConstraintTypes; a dialect's attribute names its own client.
  virtual std::vector<std::string> GetGenericConstraintTypes() const { return GenericConstraintTypes; }

 protected:
  RpcAttribute() = default;
};

}  // namespace Corvane
