#include <corvane/rpc/registry/RpcStore.h>

#include <algorithm>

#include <corvane/core/container/ContainerExtension.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/attributes/CorvaneRpcAttribute.h>
#include <corvane/rpc/registry/ServerMethods.h>
#include <corvane/rpc/servers/RpcServerFactory.h>
#include <corvane/rpc/servers/TransientRpcServer.h>

namespace Corvane {

namespace {

constexpr const char* kStoreTypeName = "Corvane.RpcStore";
constexpr const char* kInvocationText = "函数内部发生异常，信息：";

// The process-wide attribute map; it lives for the process, so that it outlives every store.
std::map<std::string, const RpcAttributeType*>& AttributeTypes(std::unique_lock<std::mutex>& lock) {
  static std::mutex* const mutex = new std::mutex();
  static auto* const types = new std::map<std::string, const RpcAttributeType*>();
  lock = std::unique_lock(*mutex);
  return *types;
}

// The message of what the method threw itself, or "未知" when it gave none.
std::string InvocationMessage(const TargetInvocationException& failure) {
  std::string message;
  try {
    if (failure.Inner()) std::rethrow_exception(failure.Inner());
  } catch (const std::exception& inner) {
    message = inner.what();
  } catch (...) {
  }
  return kInvocationText + (message.empty() ? std::string("未知") : message);
}

// Tells a parser that methods are gone; used to take back what it was told, so its own failure
// must not hide the one being reported.
void TryUnregister(IRpcParser& parser, const std::vector<std::shared_ptr<MethodInstance>>& methods) noexcept {
  try {
    parser.OnUnregisterServer(methods);
  } catch (...) {
  }
}

void* ServerPointer(const MethodInstance& method, const std::shared_ptr<IRpcServer>& rpcServer) {
  if (method.Static()) return nullptr;
  if (!rpcServer) throw ArgumentNullException("rpcServer");
  void* server = method.ServerType().Cast(*rpcServer);
  if (server == nullptr) {
    throw InvalidCastException("服务对象不是" + method.ServerType().FullName() + "类型。");
  }
  return server;
}

}  // namespace

std::shared_ptr<RpcStore> RpcStore::Create(const std::shared_ptr<IContainer>& container) {
  if (!container) throw ArgumentNullException("container");
  auto store = std::make_shared<RpcStore>(Passkey{}, container);
  RegisterSingleton<RpcStore>(*container, std::weak_ptr<RpcStore>(store));
  if (!IsRegistered<IRpcServerFactory>(*container)) {
    RegisterSingleton<IRpcServerFactory, RpcServerFactory>(*container);
  }
  AddAttributeType(RpcAttributeType::Of<CorvaneRpcAttribute>());
  return store;
}

RpcStore::RpcStore(Passkey, std::shared_ptr<IContainer> container) : m_container(std::move(container)) {}

std::shared_ptr<IContainer> RpcStore::Container() const {
  std::lock_guard lock(m_mutex);
  return m_container;
}

void RpcStore::SetContainer(std::shared_ptr<IContainer> value) {
  if (!value) throw ArgumentNullException("value");
  std::lock_guard lock(m_mutex);
  m_container = std::move(value);
}

std::vector<std::shared_ptr<IRpcParser>> RpcStore::RpcParsers() const {
  std::lock_guard lock(m_mutex);
  std::vector<std::shared_ptr<IRpcParser>> parsers;
  for (const ParserEntry& entry : m_parsers) {
    if (auto parser = entry.Parser.lock()) parsers.push_back(std::move(parser));
  }
  return parsers;
}

std::vector<const RpcServerType*> RpcStore::ServerTypes() const {
  std::lock_guard lock(m_mutex);
  std::vector<const RpcServerType*> types;
  types.reserve(m_servers.size());
  for (const ServerEntry& entry : m_servers) types.push_back(entry.Type);
  return types;
}

std::shared_ptr<IRpcParser> RpcStore::operator[](const std::string& key) const {
  std::shared_ptr<IRpcParser> parser;
  if (!TryGetRpcParser(key, parser)) throw KeyNotFoundException("没有键为" + key + "的解析器。");
  return parser;
}

void RpcStore::AddRpcParser(const std::string& key, const std::shared_ptr<IRpcParser>& parser,
                            bool applyServer) {
  ThrowIfDisposed();
  if (!parser) throw ArgumentNullException("parser");
  std::lock_guard registration(m_registrationMutex);
  {
    std::lock_guard lock(m_mutex);
    auto found = std::find_if(m_parsers.begin(), m_parsers.end(),
                              [&](const ParserEntry& entry) { return entry.Key == key; });
    if (found != m_parsers.end() && !found->Parser.expired()) {
      throw CorvaneException("相同键值得解析器已经存在。");
    }
    if (found != m_parsers.end()) m_parsers.erase(found);  // its transport is gone
    m_parsers.push_back({key, parser});
  }
  const std::vector<ServerEntry> servers = applyServer ? ServerEntries() : std::vector<ServerEntry>();
  size_t told = 0;
  try {
    parser->SetRpcStore(shared_from_this());
    for (; told < servers.size(); ++told) parser->OnRegisterServer(servers[told].MethodInstances);
  } catch (...) {
    for (size_t i = std::min(told + 1, servers.size()); i-- > 0;)
      TryUnregister(*parser, servers[i].MethodInstances);
    RemoveRpcParser(*parser);
    throw;
  }
}

bool RpcStore::RemoveRpcParser(const std::string& key) {
  std::shared_ptr<IRpcParser> removed;
  return RemoveRpcParser(key, removed);
}

bool RpcStore::RemoveRpcParser(const std::string& key, std::shared_ptr<IRpcParser>& parser) {
  std::lock_guard lock(m_mutex);
  auto found = std::find_if(m_parsers.begin(), m_parsers.end(),
                            [&](const ParserEntry& entry) { return entry.Key == key; });
  parser = found == m_parsers.end() ? nullptr : found->Parser.lock();
  if (found != m_parsers.end()) m_parsers.erase(found);
  return parser != nullptr;
}

bool RpcStore::RemoveRpcParser(const IRpcParser& parser) {
  std::vector<std::shared_ptr<IRpcParser>> removed;  // released after the lock
  std::lock_guard lock(m_mutex);
  const size_t before = m_parsers.size();
  std::erase_if(m_parsers, [&](const ParserEntry& entry) {
    auto live = entry.Parser.lock();
    if (live.get() != &parser) return false;
    removed.push_back(std::move(live));
    return true;
  });
  return m_parsers.size() != before;
}

bool RpcStore::TryGetRpcParser(const std::string& key, std::shared_ptr<IRpcParser>& parser) const {
  ThrowIfDisposed();
  std::lock_guard lock(m_mutex);
  parser = nullptr;
  for (const ParserEntry& entry : m_parsers) {
    if (entry.Key == key) parser = entry.Parser.lock();
  }
  return parser != nullptr;
}

std::vector<std::shared_ptr<MethodInstance>> RpcStore::GetServerMethodInstances(
    const RpcServerType& serverType) const {
  std::lock_guard lock(m_mutex);
  const ServerEntry* entry = FindServer(serverType.FullName());
  if (entry == nullptr) throw KeyNotFoundException("类型" + serverType.FullName() + "没有注册。");
  return entry->MethodInstances;
}

std::vector<std::shared_ptr<MethodInstance>> RpcStore::GetAllMethods() const {
  std::lock_guard lock(m_mutex);
  Methods all;
  for (const ServerEntry& entry : m_servers) {
    all.insert(all.end(), entry.MethodInstances.begin(), entry.MethodInstances.end());
  }
  return all;
}

void RpcStore::RegisterServer(const RpcServerType& serverFromType, std::shared_ptr<IRpcServer> rpcServer,
                              const RpcServerType* implementationType) {
  if (!rpcServer) throw ArgumentNullException("rpcServer");
  const RpcServerType& serverToType = implementationType != nullptr ? *implementationType : serverFromType;
  if (serverFromType.Cast(*rpcServer) == nullptr || serverToType.Cast(*rpcServer) == nullptr) {
    throw RpcException("实例类型必须与注册类型有继承关系。");
  }
  Register(serverFromType, serverToType, true,
           [&](IContainer& container) { serverFromType.RegisterInstance(container, rpcServer); });
}

void RpcStore::RegisterServer(const RpcServerRegistration& registration) {
  if (registration.FromType == nullptr || registration.ToType == nullptr ||
      registration.RegisterInContainer == nullptr) {
    throw ArgumentException("注册信息不完整，请用RpcServerRegistration::Of创建。", "registration");
  }
  Register(*registration.FromType, *registration.ToType, !registration.FromType->IsTransient(),
           registration.RegisterInContainer);
}

void RpcStore::Register(const RpcServerType& serverFromType, const RpcServerType& serverToType,
                        bool singleton, const std::function<void(IContainer&)>& registerInContainer) {
  ThrowIfDisposed();
  std::lock_guard registration(m_registrationMutex);
  {
    std::lock_guard lock(m_mutex);
    if (FindServer(serverFromType.FullName()) != nullptr) {
      throw RpcException("名为" + serverFromType.FullName() + "的类型已注册。");
    }
  }
  Methods methods = GetMethodInstances(serverFromType, serverToType);
  std::shared_ptr<IContainer> container = Container();
  std::shared_ptr<IRpcServerFactory> factory = Resolve<IRpcServerFactory>(*container);
  if (!factory) throw ArgumentNullException("IRpcServerFactory");
  for (const auto& method : methods) {
    method->SetIsSingleton(singleton);
    method->SetServerFactory(factory);
  }
  registerInContainer(*container);
  {
    std::lock_guard lock(m_mutex);
    m_servers.push_back({&serverFromType, methods});
  }
  AnnounceRegistered(serverFromType, methods);
}

void RpcStore::AnnounceRegistered(const RpcServerType& serverType, const Methods& methods) {
  const std::vector<std::shared_ptr<IRpcParser>> parsers = RpcParsers();
  size_t told = 0;
  try {
    for (; told < parsers.size(); ++told) parsers[told]->OnRegisterServer(methods);
  } catch (...) {
    // The refusing parser may have added some keys before it failed, so it is told too.
    for (size_t i = told + 1; i-- > 0;) TryUnregister(*parsers[i], methods);
    ServerEntry taken;
    std::lock_guard lock(m_mutex);
    TakeServer(serverType.FullName(), taken);
    throw;
  }
}

int32_t RpcStore::UnregisterServer(const RpcServerType& providerType) {
  ThrowIfDisposed();
  std::lock_guard registration(m_registrationMutex);
  ServerEntry taken;
  {
    std::lock_guard lock(m_mutex);
    if (!TakeServer(providerType.FullName(), taken)) return 0;
  }
  std::exception_ptr failure;
  for (const auto& parser : RpcParsers()) {
    try {
      parser->OnUnregisterServer(taken.MethodInstances);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
  return static_cast<int32_t>(taken.MethodInstances.size());
}

int32_t RpcStore::UnregisterServer(const IRpcServer& provider) {
  const RpcServerType* type = nullptr;
  {
    std::lock_guard lock(m_mutex);
    for (const ServerEntry& entry : m_servers) {
      if (entry.Type->Identity() == std::type_index(typeid(provider))) type = entry.Type;
    }
  }
  return type != nullptr ? UnregisterServer(*type) : 0;
}

InvokeResult RpcStore::Execute(const std::shared_ptr<IRpcServer>& rpcServer, std::span<Value> ps,
                               const std::shared_ptr<ICallContext>& callContext) {
  ThrowIfDisposed();
  std::shared_ptr<MethodInstance> method = callContext ? callContext->MethodInstance() : nullptr;
  if (!method) throw ArgumentNullException("callContext");
  InvokeResult result;
  std::exception_ptr failure;
  const auto& filters = method->Filters();
  try {
    for (const auto& filter : filters) {
      filter->Executing(callContext, ps, result);
      (void)filter->ExecutingAsync(callContext, ps, result);
    }
    if (result.Status == InvokeStatus::Ready) {
      Value returned = method->Invoke(ServerPointer(*method, rpcServer), ps);
      if (method->HasReturn()) result.Result = std::move(returned);
      result.Status = InvokeStatus::Success;
      for (const auto& filter : filters) {
        filter->Executed(callContext, ps, result);
        (void)filter->ExecutedAsync(callContext, ps, result);
      }
    }
  } catch (const TargetInvocationException& invocation) {
    result.Status = InvokeStatus::InvocationException;
    result.Message = InvocationMessage(invocation);
    failure = invocation.Inner() ? invocation.Inner() : std::current_exception();
  } catch (...) {
    failure = std::current_exception();
    result.Status = InvokeStatus::Exception;
    result.Message = ExceptionMessage(failure);
  }
  if (failure) {
    for (const auto& filter : filters) {
      filter->ExecutException(callContext, ps, result, failure);
      (void)filter->ExecutExceptionAsync(callContext, ps, result, failure);
    }
  }
  return result;
}

InvokeResult RpcStore::Execute(std::span<Value> ps, const std::shared_ptr<ICallContext>& callContext) {
  ThrowIfDisposed();
  std::shared_ptr<MethodInstance> method = callContext ? callContext->MethodInstance() : nullptr;
  if (!method) throw ArgumentNullException("callContext");
  std::shared_ptr<IRpcServer> server;
  try {
    std::shared_ptr<IRpcServerFactory> factory = method->ServerFactory();
    if (!factory) throw ArgumentNullException("ServerFactory", "方法" + method->Name() + "没有服务工厂。");
    server = factory->Create(callContext, ps);
    if (!server && !method->Static()) {
      throw RpcException("没有得到" + method->ServerType().FullName() + "类型的服务对象。");
    }
    if (auto* transient = dynamic_cast<ITransientRpcServer*>(server.get()))
      transient->SetCallContext(callContext);
  } catch (...) {
    InvokeResult failed;
    failed.Status = InvokeStatus::Exception;
    failed.Message = ExceptionMessage(std::current_exception());
    return failed;
  }
  return Execute(server, ps, callContext);
}

std::shared_ptr<DisposableObject> RpcStore::ProxyService() const {
  std::lock_guard lock(m_mutex);
  return m_proxyService;
}

void RpcStore::SetProxyService(std::shared_ptr<DisposableObject> value) {
  std::shared_ptr<DisposableObject> replaced;
  {
    std::lock_guard lock(m_mutex);
    if (!m_disposing.load()) {
      replaced = std::exchange(m_proxyService, std::move(value));
      return;
    }
  }
  SafeDispose(value);
}

std::string RpcStore::ProxyUrl() const {
  std::lock_guard lock(m_mutex);
  return m_proxyUrl;
}

void RpcStore::SetProxyUrl(std::string value) {
  std::lock_guard lock(m_mutex);
  m_proxyUrl = value.empty() ? "/" : std::move(value);
}

std::function<bool(HttpRequest&)> RpcStore::OnRequestProxy() const {
  std::lock_guard lock(m_mutex);
  return m_onRequestProxy;
}

void RpcStore::SetOnRequestProxy(std::function<bool(HttpRequest&)> predicate) {
  std::lock_guard lock(m_mutex);
  m_onRequestProxy = std::move(predicate);
}

std::map<std::string, const RpcAttributeType*> RpcStore::ProxyAttributeMap() {
  std::unique_lock<std::mutex> lock;
  return AttributeTypes(lock);
}

bool RpcStore::AddAttributeType(const RpcAttributeType& attributeType) {
  std::unique_lock<std::mutex> lock;
  return AttributeTypes(lock).try_emplace(attributeType.Key(), &attributeType).second;
}

void RpcStore::Dispose(bool disposing) {
  std::vector<std::shared_ptr<IRpcParser>> parsers;
  std::shared_ptr<DisposableObject> proxyService;
  {
    std::lock_guard lock(m_mutex);
    if (m_disposing.exchange(true)) return;
    proxyService = std::move(m_proxyService);
  }
  parsers = RpcParsers();
  SafeDispose(proxyService);
  for (const auto& parser : parsers) SafeDispose(parser);
  DisposableObject::Dispose(disposing);
}

void RpcStore::ThrowIfDisposed() const {
  if (m_disposing.load(std::memory_order_acquire)) throw ObjectDisposedException(kStoreTypeName);
}

const RpcStore::ServerEntry* RpcStore::FindServer(const std::string& fullName) const {
  for (const ServerEntry& entry : m_servers) {
    if (entry.Type->FullName() == fullName) return &entry;
  }
  return nullptr;
}

bool RpcStore::TakeServer(const std::string& fullName, ServerEntry& taken) {
  auto found = std::find_if(m_servers.begin(), m_servers.end(),
                            [&](const ServerEntry& entry) { return entry.Type->FullName() == fullName; });
  if (found == m_servers.end()) return false;
  taken = std::move(*found);
  m_servers.erase(found);
  return true;
}

std::vector<RpcStore::ServerEntry> RpcStore::ServerEntries() const {
  std::lock_guard lock(m_mutex);
  return m_servers;
}

}  // namespace Corvane
