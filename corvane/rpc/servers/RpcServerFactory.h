#pragma once

#include <memory>
#include <span>

#include <corvane/core/Value.h>
#include <corvane/core/container/IContainer.h>
#include <corvane/rpc/servers/ICallContext.h>
#include <corvane/rpc/servers/RpcServer.h>

namespace Corvane {

template <class T>
class InjectionBuilder;

/// Makes or fetches the server object for one call. Called on the thread that executes the call.
class IRpcServerFactory {
 public:
  virtual ~IRpcServerFactory() = default;
  /// The object on which the context's method runs, or null when none can be had. `ps` are the
  /// call's arguments.
  virtual std::shared_ptr<IRpcServer> Create(const std::shared_ptr<ICallContext>& callContext,
                                             std::span<const Value> ps) = 0;
};

/// The default factory: resolves the method's server type from the container, which gives the
/// one object of a singleton registration and a new one of a transient registration. It holds
/// its container weakly (the container holds the factory), so it gives null once the container is
/// gone. Safe to use from any thread.
class RpcServerFactory : public IRpcServerFactory {
 public:
  explicit RpcServerFactory(std::weak_ptr<IContainer> container) : m_container(std::move(container)) {}

  /// ArgumentNullException ("callContext") for a context without a method. The arguments are not
  /// used.
  std::shared_ptr<IRpcServer> Create(const std::shared_ptr<ICallContext>& callContext,
                                     std::span<const Value> ps) override;

  static void Inject(InjectionBuilder<RpcServerFactory>& inject);

 private:
  std::weak_ptr<IContainer> m_container;
};

}  // namespace Corvane
