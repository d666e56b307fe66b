#pragma once

#include <string>
#include <utility>

#include <corvane/rpc/attributes/RpcAttribute.h>

namespace Corvane {

template <class T>
class TypeBuilder;

/// Offers a described method over CorvaneRpc.
///   type.Method("Add", &Calculator::Add, {"a", "b"}).With(CorvaneRpcAttribute{});       // "calculator.add"
///   type.Method("Add", &Calculator::Add, {"a", "b"}).With(CorvaneRpcAttribute{"sum"});  // "sum"
///   type.Method("Add", &Calculator::Add, {"a", "b"}).With(CorvaneRpcAttribute{true});   // "Add"
struct CorvaneRpcAttribute : RpcAttribute {
  explicit CorvaneRpcAttribute(bool methodInvoke = false) { MethodInvoke = methodInvoke; }
  explicit CorvaneRpcAttribute(std::string invokenKey) { InvokeKey = std::move(invokenKey); }
  // A text literal is a key, not a bool.
  explicit CorvaneRpcAttribute(const char* invokenKey) : CorvaneRpcAttribute(std::string(invokenKey)) {}

  static void Describe(TypeBuilder<CorvaneRpcAttribute>& type);
};

}  // namespace Corvane
