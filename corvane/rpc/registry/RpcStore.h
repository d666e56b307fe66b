#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <corvane/core/DisposableObject.h>
#include <corvane/core/Value.h>
#include <corvane/core/container/IContainer.h>
#include <corvane/rpc/attributes/RpcAttributeType.h>
#include <corvane/rpc/registry/IRpcParser.h>
#include <corvane/rpc/registry/InvokeResult.h>
#include <corvane/rpc/registry/MethodInstance.h>
#include <corvane/rpc/registry/RpcServerType.h>
#include <corvane/rpc/servers/ICallContext.h>
#include <corvane/rpc/servers/RpcServer.h>

namespace Corvane {

class HttpRequest;

/// The method registry: which server types a process offers over RPC, their methods, and the
/// parsers (protocol front ends) that offer them. Shared by every transport of a configuration
/// through the "RpcStore" key (rpc/config/RpcConfigExtensions.h); the typed registration helpers are in
/// RpcStoreExtensions.h.
///
/// Ownership: the store holds its container strongly; the container holds the store weakly, and
/// so does the store its parsers (which hold the store). Disposing the store disposes every
/// parser and the proxy service.
///
/// Threads: use it from any thread. Registrations, unregistrations and parser additions run one
/// at a time, and parsers are told of them in that order, outside the lock that guards the
/// store's tables (a parser may call the store back). Execute runs on the calling thread.
///
/// Failures: registration errors are RpcExceptions with the texts below. A registration that a
/// parser refuses (a taken invoke key) is undone in the store and in every parser before the
/// error passes on; its container registration stays, as after an unregistration.
class RpcStore : public DisposableObject, public std::enable_shared_from_this<RpcStore> {
  struct Passkey {};

 public:
  /// A store over `container`. It registers itself there (weakly) as the RpcStore, and
  /// RpcServerFactory as the IRpcServerFactory unless the container has one.
  /// ArgumentNullException ("container") for null.
  static std::shared_ptr<RpcStore> Create(const std::shared_ptr<IContainer>& container);
  RpcStore(Passkey, std::shared_ptr<IContainer> container);

  /// Disposes the proxy service and every parser (ignoring their failures) on the first call.
  using DisposableObject::Dispose;

  std::shared_ptr<IContainer> Container() const;
  /// ArgumentNullException ("value") for null.
  void SetContainer(std::shared_ptr<IContainer> value);

  /// The live parsers, in the order they were added.
  std::vector<std::shared_ptr<IRpcParser>> RpcParsers() const;
  /// The registered server types, in the order of registration.
  std::vector<const RpcServerType*> ServerTypes() const;
  /// The parser under `key`. KeyNotFoundException when there is none.
  std::shared_ptr<IRpcParser> operator[](const std::string& key) const;

  /// Adds the parser under `key`, gives it this store and, when `applyServer` is true, announces
  /// every registered server to it. CorvaneException "相同键值得解析器已经存在。" when a live parser
  /// has the key. When the parser refuses a server, what it was told is taken back, the parser
  /// leaves the store and the error passes on. ObjectDisposedException on a disposed store.
  void AddRpcParser(const std::string& key, const std::shared_ptr<IRpcParser>& parser,
                    bool applyServer = true);
  /// Removes the parser under the key, neither disposing nor telling it; true when one was removed.
  bool RemoveRpcParser(const std::string& key);
  bool RemoveRpcParser(const std::string& key, std::shared_ptr<IRpcParser>& parser);
  /// Removes `parser` under whatever key it has, and only it: what a transport calls when it is
  /// disposed, so that it never removes another transport that holds the key.
  bool RemoveRpcParser(const IRpcParser& parser);
  /// ObjectDisposedException on a disposed store.
  bool TryGetRpcParser(const std::string& key, std::shared_ptr<IRpcParser>& parser) const;

  /// The methods registered for the type (by full name). KeyNotFoundException when it is not
  /// registered.
  std::vector<std::shared_ptr<MethodInstance>> GetServerMethodInstances(
      const RpcServerType& serverType) const;
  /// The methods of every registered type, type by type.
  std::vector<std::shared_ptr<MethodInstance>> GetAllMethods() const;

  /// Registers one shared object as the server of `serverFromType`, and in the container as its
  /// singleton. `implementationType`, when given, is the object's class, whose description adds
  /// its methods' filters. ArgumentNullException ("rpcServer") for null; RpcException
  /// "实例类型必须与注册类型有继承关系。" when the object is not of those types; "名为{full
  /// name}的类型已注册。" when a type of that full name is registered.
  void RegisterServer(const RpcServerType& serverFromType, std::shared_ptr<IRpcServer> rpcServer,
                      const RpcServerType* implementationType = nullptr);
  /// Registers a server type and its implementing class: in the container as transient when the
  /// server type is an ITransientRpcServer, else as a singleton built on first use. The same
  /// "已注册" failure as above.
  void RegisterServer(const RpcServerRegistration& registration);
  /// Removes the type registered under the same full name and tells every parser; returns the
  /// number of its methods, 0 when it was not registered. The container registration stays.
  int32_t UnregisterServer(const RpcServerType& providerType);
  /// The same for the type of `provider`'s own class: 0 for an object registered under an
  /// interface.
  int32_t UnregisterServer(const IRpcServer& provider);

  /// Runs one call of the context's method on `rpcServer` (null for a static method) between the
  /// method's filters: Executing (and its twin) of each filter, the method when the status is
  /// still Ready, then Executed; on a failure ExecutException. The method's own exception, also
  /// from a task it returns, gives InvocationException "函数内部发生异常，信息：" + its message; any
  /// other failure gives Exception with its message. By-reference arguments come back in `ps`.
  /// A failure of an ExecutException hook passes on; so does ObjectDisposedException.
  InvokeResult Execute(const std::shared_ptr<IRpcServer>& rpcServer, std::span<Value> ps,
                       const std::shared_ptr<ICallContext>& callContext);
  /// The same on the server object that the method's factory gives; a transient server receives
  /// the context first. When no server can be had, the result is Exception with the reason.
  InvokeResult Execute(std::span<Value> ps, const std::shared_ptr<ICallContext>& callContext);

  /// A slot for the service that shares proxy code, filled by the web RPC library; disposed with
  /// the store (at once when set on a disposed store).
  std::shared_ptr<DisposableObject> ProxyService() const;
  void SetProxyService(std::shared_ptr<DisposableObject> value);
  /// Proxy sharing: the path under which the text is served, "/proxy" by default; setting an
  /// empty path stores "/". Read at every request, so it may change while sharing.
  std::string ProxyUrl() const;
  void SetProxyUrl(std::string value);
  /// Proxy sharing: refuses a request when it answers false; none serves every request. It runs
  /// on the sharing service's threads.
  std::function<bool(HttpRequest& request)> OnRequestProxy() const;
  void SetOnRequestProxy(std::function<bool(HttpRequest& request)> predicate);

  /// Every known RPC attribute class under its key ("corvanerpc"). CorvaneRpcAttribute is known
  /// once a store has been made; other dialects add theirs.
  static std::map<std::string, const RpcAttributeType*> ProxyAttributeMap();
  /// Adds the class under its key; the first class added under a key stays (false then).
  static bool AddAttributeType(const RpcAttributeType& attributeType);

 protected:
  void Dispose(bool disposing) override;

 private:
  using Methods = std::vector<std::shared_ptr<MethodInstance>>;
  struct ServerEntry {
    const RpcServerType* Type = nullptr;
    Methods MethodInstances;
  };
  struct ParserEntry {
    std::string Key;
    std::weak_ptr<IRpcParser> Parser;
  };

  void ThrowIfDisposed() const;
  void Register(const RpcServerType& serverFromType, const RpcServerType& serverToType, bool singleton,
                const std::function<void(IContainer&)>& registerInContainer);
  void AnnounceRegistered(const RpcServerType& serverType, const Methods& methods);
  const ServerEntry* FindServer(const std::string& fullName) const;
  bool TakeServer(const std::string& fullName, ServerEntry& taken);
  std::vector<ServerEntry> ServerEntries() const;

  mutable std::mutex m_mutex;  // guards the fields below it
  std::shared_ptr<IContainer> m_container;
  std::vector<ParserEntry> m_parsers;
  std::vector<ServerEntry> m_servers;
  std::shared_ptr<DisposableObject> m_proxyService;
  std::string m_proxyUrl = "/proxy";
  std::function<bool(HttpRequest&)> m_onRequestProxy;
  std::recursive_mutex m_registrationMutex;  // one registration change at a time
  std::atomic<bool> m_disposing{false};
};

}  // namespace Corvane
