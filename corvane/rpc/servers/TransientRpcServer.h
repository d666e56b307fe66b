#pragma once

#include <memory>
#include <utility>

#include <corvane/rpc/servers/ICallContext.h>
#include <corvane/rpc/servers/RpcServer.h>

namespace Corvane {

/// A server made anew for every call: the registry registers its type as transient in the
/// container, and the engine gives the new object the call's context before the method runs.
class ITransientRpcServer : public virtual IRpcServer {
 public:
  /// The context of the call this object serves; null until the engine sets it.
  std::shared_ptr<ICallContext> CallContext() const { return StoredCallContext(); }
  void SetCallContext(std::shared_ptr<ICallContext> value) { StoreCallContext(std::move(value)); }

 protected:
  virtual std::shared_ptr<ICallContext> StoredCallContext() const = 0;
  virtual void StoreCallContext(std::shared_ptr<ICallContext> value) = 0;
};

/// The usual base of a transient server. CallContext() gives the context as a TCallContext, or
/// null when the call's context is of another type.
///   struct Session : TransientRpcServer<> { ... };
template <class TCallContext = ICallContext>
class TransientRpcServer : public ITransientRpcServer {
 public:
  std::shared_ptr<TCallContext> CallContext() const {
    return std::dynamic_pointer_cast<TCallContext>(m_callContext);
  }

 protected:
  std::shared_ptr<ICallContext> StoredCallContext() const override { return m_callContext; }
  void StoreCallContext(std::shared_ptr<ICallContext> value) override { m_callContext = std::move(value); }

 private:
  std::shared_ptr<ICallContext> m_callContext;
};

}  // namespace Corvane
