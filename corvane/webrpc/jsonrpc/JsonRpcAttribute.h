#pragma once

#include <string>
#include <utility>
#include <vector>

#include <corvane/rpc/attributes/RpcAttribute.h>

namespace Corvane {

template <class T>
class TypeBuilder;

/// Offers a described method over JSON-RPC 2.0:
///   type.Method("Add", &Calculator::Add, {"a", "b"}).With(JsonRpcAttribute{});       // "calculator.add"
///   type.Method("Add", &Calculator::Add, {"a", "b"}).With(JsonRpcAttribute{"sum"});  // "sum"
///   type.Method("Add", &Calculator::Add, {"a", "b"}).With(JsonRpcAttribute{true});   // "Add"
/// A method may carry the attributes of several dialects and is then callable in each.
struct JsonRpcAttribute : RpcAttribute {
  explicit JsonRpcAttribute(bool methodInvoke = false) { MethodInvoke = methodInvoke; }
  explicit JsonRpcAttribute(std::string invokenKey) { InvokeKey = std::move(invokenKey); }
  // A text literal is a key, not a bool.
  explicit JsonRpcAttribute(const char* invokenKey) : JsonRpcAttribute(std::string(invokenKey)) {}

  /// Generated extension methods of JSON-RPC methods take JSON-RPC clients.
  std::vector<std::string> GetGenericConstraintTypes() const override {
    return {"Corvane.Rpc.JsonRpc.IJsonRpcClient"};
  }

  static void Describe(TypeBuilder<JsonRpcAttribute>& type);
};

}  // namespace Corvane
