#pragma once
// Typed registration on a store or through a parser's store:
//
//   RegisterServer<Calculator>(*store);                        // a type, built by the container
//   RegisterServer<ICalculator, Calculator>(*store);           // an interface and its class
//   RegisterServer<ICalculator>(*store, calculator);           // one shared object
//   UnregisterServer<Calculator>(*store);
//   RegisterAllServer(*store, {RpcServerRegistration::Of<Calculator>(), RpcServerRegistration::Of<Echo>()});
//
// The parser forms fail with ArgumentNullException ("RpcStore") when the parser has no store yet.

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/core/reflection/TypeName.h>
#include <corvane/rpc/registry/IRpcParser.h>
#include <corvane/rpc/registry/RpcServerType.h>
#include <corvane/rpc/registry/RpcStore.h>

namespace Corvane {

template <class TFrom, class TTo = TFrom>
void RegisterServer(RpcStore& store) {
  store.RegisterServer(RpcServerRegistration::Of<TFrom, TTo>());
}

template <class TFrom, class TTo>
void RegisterServer(RpcStore& store, std::shared_ptr<TTo> rpcServer) {
  static_assert(std::is_base_of_v<TFrom, TTo>, "实例类型必须与注册类型有继承关系。");
  const RpcServerType* implementation = nullptr;
  if constexpr (detail::HasDescription<TTo>) implementation = &RpcServerType::Of<TTo>();
  store.RegisterServer(RpcServerType::Of<TFrom>(), std::shared_ptr<IRpcServer>(std::move(rpcServer)),
                       implementation);
}

template <class T>
int32_t UnregisterServer(RpcStore& store) {
  return store.UnregisterServer(RpcServerType::Of<T>());
}

/// Registers each server of the list in order and returns how many there were. The first
/// failure stops the run and passes on.
int32_t RegisterAllServer(RpcStore& store, const std::vector<RpcServerRegistration>& servers);

/// The parser's store. ArgumentNullException ("RpcStore") when it has none.
std::shared_ptr<RpcStore> StoreOf(const IRpcParser& parser);

template <class TFrom, class TTo = TFrom>
void RegisterServer(IRpcParser& parser) {
  RegisterServer<TFrom, TTo>(*StoreOf(parser));
}
template <class TFrom, class TTo>
void RegisterServer(IRpcParser& parser, std::shared_ptr<TTo> rpcServer) {
  RegisterServer<TFrom>(*StoreOf(parser), std::move(rpcServer));
}
template <class T>
int32_t UnregisterServer(IRpcParser& parser) {
  return UnregisterServer<T>(*StoreOf(parser));
}
int32_t UnregisterServer(IRpcParser& parser, const IRpcServer& provider);
int32_t RegisterAllServer(IRpcParser& parser, const std::vector<RpcServerRegistration>& servers);

}  // namespace Corvane
