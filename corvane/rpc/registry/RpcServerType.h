#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include <corvane/core/TypeBuilder.h>
#include <corvane/core/container/ContainerExtension.h>
#include <corvane/core/reflection/TypeName.h>
#include <corvane/rpc/servers/RpcServer.h>
#include <corvane/rpc/servers/TransientRpcServer.h>

namespace Corvane {

/// A server class or server interface as the method registry knows it at run time: its
/// description (whose methods and attributes the registry reads), its identity in the container,
/// and how to reach an IRpcServer as this type. Made once per type by Of<T>(); lives for the
/// process and may be used from any thread.
class RpcServerType {
 public:
  template <class T>
  static const RpcServerType& Of() {
    static_assert(std::is_base_of_v<IRpcServer, T>, "服务类型必须从IRpcServer派生。");
    static const RpcServerType type(&TypeOf<T>, ServiceType::Of<T>(), typeid(T),
                                    std::is_base_of_v<ITransientRpcServer, T>, &CastTo<T>, &FromResolvedAs<T>,
                                    &RegisterInstanceAs<T>);
    return type;
  }

  const TypeInfo& Info() const { return m_info(); }
  /// The described full name, which identifies the type in the registry.
  const std::string& FullName() const { return Info().FullName(); }
  std::type_index Identity() const { return m_identity; }
  const ServiceType& Service() const { return m_service; }
  /// The type derives from ITransientRpcServer: a new object serves each call.
  bool IsTransient() const { return m_transient; }

  /// The object as a pointer to this type, as its described methods take it; null when it is
  /// not one.
  void* Cast(IRpcServer& server) const { return m_cast(server); }
  /// What the container resolved for this type, as an IRpcServer.
  std::shared_ptr<IRpcServer> FromResolved(const std::shared_ptr<void>& object) const {
    return m_fromResolved(object);
  }
  /// Registers `server` in the container as the one object of this type; false, and nothing
  /// registered, when it is not of this type.
  bool RegisterInstance(IContainer& container, const std::shared_ptr<IRpcServer>& server) const {
    return m_registerInstance(container, server);
  }

 private:
  using CastFn = void* (*)(IRpcServer& server);
  using FromResolvedFn = std::shared_ptr<IRpcServer> (*)(const std::shared_ptr<void>& object);
  using RegisterInstanceFn = bool (*)(IContainer& container, const std::shared_ptr<IRpcServer>& server);

  RpcServerType(TypeRef info, ServiceType service, std::type_index identity, bool transient, CastFn cast,
                FromResolvedFn fromResolved, RegisterInstanceFn registerInstance)
      : m_info(info),
        m_service(service),
        m_identity(identity),
        m_transient(transient),
        m_cast(cast),
        m_fromResolved(fromResolved),
        m_registerInstance(registerInstance) {}

  template <class T>
  static void* CastTo(IRpcServer& server) {
    return dynamic_cast<T*>(&server);
  }
  template <class T>
  static std::shared_ptr<IRpcServer> FromResolvedAs(const std::shared_ptr<void>& object) {
    return std::static_pointer_cast<T>(object);
  }
  template <class T>
  static bool RegisterInstanceAs(IContainer& container, const std::shared_ptr<IRpcServer>& server) {
    std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(server);
    if (!typed) return false;
    RegisterSingleton<T>(container, std::move(typed));
    return true;
  }

  TypeRef m_info;
  ServiceType m_service;
  std::type_index m_identity;
  bool m_transient;
  CastFn m_cast;
  FromResolvedFn m_fromResolved;
  RegisterInstanceFn m_registerInstance;
};

/// A server type (FromType, under which its methods are registered and resolved) and the class
/// that implements it (ToType, which the container builds). The template checks at compile time
/// what the registry would otherwise check at run time: both are servers, and ToType is a
/// FromType the container can build. An implementing class without a description of its own is
/// read through FromType's description.
struct RpcServerRegistration {
  template <class TFrom, class TTo = TFrom>
  static RpcServerRegistration Of() {
    static_assert(std::is_base_of_v<TFrom, TTo>, "实现类型必须从服务类型派生。");
    RpcServerRegistration registration;
    registration.FromType = &RpcServerType::Of<TFrom>();
    if constexpr (detail::HasDescription<TTo>) {
      registration.ToType = &RpcServerType::Of<TTo>();
    } else {
      registration.ToType = registration.FromType;
    }
    registration.RegisterInContainer = [](IContainer& container) {
      if constexpr (std::is_base_of_v<ITransientRpcServer, TFrom>) {
        RegisterTransient<TFrom, TTo>(container);
      } else {
        RegisterSingleton<TFrom, TTo>(container);
      }
    };
    return registration;
  }

  const RpcServerType* FromType = nullptr;
  const RpcServerType* ToType = nullptr;
  /// Registers ToType for FromType: transient when FromType is transient, else a singleton built
  /// on first use.
  void (*RegisterInContainer)(IContainer& container) = nullptr;
};

}  // namespace Corvane
