#pragma once

namespace Corvane {

/// Marks a class whose described RPC methods the method registry may offer. Server classes and
/// server interfaces derive from it virtually, so that a class may both derive from RpcServer and
/// implement a server interface.
class IRpcServer {
 public:
  virtual ~IRpcServer() = default;
};

/// The usual base of a server class: one object serves every call (unless the class is a
/// TransientRpcServer). Its methods may run on several threads at once.
///
///   struct Calculator : RpcServer {
///     int32_t Add(int32_t a, int32_t b) { return a + b; }
///     static void Describe(TypeBuilder<Calculator>& type) {
///       type.Name("Calculator");
///       type.Method("Add", &Calculator::Add, {"a", "b"}).With(CorvaneRpcAttribute{});
///     }
///   };
class RpcServer : public virtual IRpcServer {};

}  // namespace Corvane
