#pragma once

#include <memory>
#include <span>

namespace Corvane {

class MethodInstance;
class RpcStore;

/// A protocol front end that offers the registry's methods (every CorvaneRpc transport, and the
/// web dialects). It keeps its own table from invoke key to method (an ActionMap), which the
/// store keeps current: the store announces every registered server to every parser, in the
/// order of registration, and at most one announcement runs at a time.
///
/// A parser holds its store strongly; the store holds the parser weakly, so a parser that goes
/// away leaves the store by itself (and should call RemoveRpcParser when it is disposed).
/// Disposing the store disposes every parser.
class IRpcParser {
 public:
  virtual ~IRpcParser() = default;

  /// Null until SetRpcStore.
  virtual std::shared_ptr<Corvane::RpcStore> RpcStore() const = 0;
  virtual void SetRpcStore(std::shared_ptr<Corvane::RpcStore> store) = 0;
  /// Adds the methods this parser offers (those carrying its dialect's attribute). On a failure
  /// it throws; the store then calls OnUnregisterServer with the same methods and undoes the
  /// registration.
  virtual void OnRegisterServer(std::span<const std::shared_ptr<MethodInstance>> methods) = 0;
  /// Removes those methods' keys, each only while it still maps to that same method.
  virtual void OnUnregisterServer(std::span<const std::shared_ptr<MethodInstance>> methods) = 0;
  /// Ends the parser (a transport closes). May be called twice, from any thread.
  virtual void Dispose() = 0;
};

}  // namespace Corvane
