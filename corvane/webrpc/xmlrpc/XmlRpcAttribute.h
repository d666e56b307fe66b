#pragma once

#include <string>
#include <utility>
#include <vector>

#include <corvane/rpc/attributes/RpcAttribute.h>

namespace Corvane {

template <class T>
class TypeBuilder;

/// Offers a described method over XML-RPC (always over HTTP POST). Keys as for the other
/// dialects: XmlRpcAttribute{} "calculator.add", XmlRpcAttribute{"sum"}, XmlRpcAttribute{true} "Add".
struct XmlRpcAttribute : RpcAttribute {
  explicit XmlRpcAttribute(bool methodInvoke = false) { MethodInvoke = methodInvoke; }
  explicit XmlRpcAttribute(std::string invokenKey) { InvokeKey = std::move(invokenKey); }
  // A text literal is a key, not a bool.
  explicit XmlRpcAttribute(const char* invokenKey) : XmlRpcAttribute(std::string(invokenKey)) {}

  /// Generated extension methods of XML-RPC methods take XML-RPC clients.
  std::vector<std::string> GetGenericConstraintTypes() const override {
    return {"Corvane.Rpc.XmlRpc.IXmlRpcClient"};
  }

  static void Describe(TypeBuilder<XmlRpcAttribute>& type);
};

}  // namespace Corvane
