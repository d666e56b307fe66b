#pragma once

#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <utility>

#include <corvane/rpc/servers/ICallContext.h>
#include <corvane/webrpc/common/IHttpCallContext.h>
#include <corvane/webrpc/jsonrpc/JsonRpcConfigExtensions.h>
#include <corvane/webrpc/jsonrpc/JsonRpcMessages.h>

namespace Corvane {

class ITcpClientBase;

/// The endpoint a web dialect's call came through: the service's connection.
class ConnectionCaller : public ICaller {
 public:
  explicit ConnectionCaller(std::shared_ptr<ITcpClientBase> client) : m_client(std::move(client)) {}
  const std::shared_ptr<ITcpClientBase>& Client() const { return m_client; }

 private:
  std::shared_ptr<ITcpClientBase> m_client;
};

/// What a JSON-RPC method learns about its call, beside ICallContext.
class IJsonRpcCallContext : public virtual IHttpCallContext {
 public:
  /// The request text as received.
  virtual const std::string& JsonString() const = 0;
  /// The parsed request; null until it has been read.
  virtual std::shared_ptr<const Corvane::JsonRpcContext> JsonRpcContext() const = 0;
  virtual Corvane::JRPT JRPT() const = 0;
  static void Describe(TypeBuilder<IJsonRpcCallContext>& type);
};

/// The context of one JSON-RPC request, made by the service plugin for every request it takes.
/// A method receives it (as std::shared_ptr<IJsonRpcCallContext> or <ICallContext>) under
/// MethodFlags::IncludeCallContext. The plugin fills it before the method runs; afterwards it is
/// read-only, apart from the cancellation source, which nothing in the service stops.
class JsonRpcCallContext final : public IJsonRpcCallContext {
 public:
  JsonRpcCallContext(std::shared_ptr<ITcpClientBase> client, Corvane::JRPT jrpt, std::string jsonString,
                     std::shared_ptr<Corvane::HttpContext> httpContext = nullptr)
      : m_caller(std::make_shared<ConnectionCaller>(std::move(client))),
        m_jrpt(jrpt),
        m_jsonString(std::move(jsonString)),
        m_httpContext(std::move(httpContext)) {}

  std::shared_ptr<ICaller> Caller() const override { return m_caller; }
  /// The connection the request came from.
  const std::shared_ptr<ITcpClientBase>& Client() const { return m_caller->Client(); }
  std::shared_ptr<Corvane::MethodInstance> MethodInstance() const override { return m_methodInstance; }
  void SetMethodInstance(std::shared_ptr<Corvane::MethodInstance> value) {
    m_methodInstance = std::move(value);
  }
  /// Made on first use and kept.
  std::stop_source TokenSource() const override {
    std::call_once(m_tokenOnce, [this] { m_tokenSource = std::stop_source(); });
    return m_tokenSource;
  }
  const std::string& JsonString() const override { return m_jsonString; }
  std::shared_ptr<const Corvane::JsonRpcContext> JsonRpcContext() const override { return m_context; }
  void SetJsonRpcContext(std::shared_ptr<const Corvane::JsonRpcContext> value) {
    m_context = std::move(value);
  }
  Corvane::JRPT JRPT() const override { return m_jrpt; }
  /// The exchange of a request that came as an HTTP POST; null otherwise.
  std::shared_ptr<Corvane::HttpContext> HttpContext() const override { return m_httpContext; }

 private:
  std::shared_ptr<ConnectionCaller> m_caller;
  Corvane::JRPT m_jrpt;
  std::string m_jsonString;
  std::shared_ptr<Corvane::HttpContext> m_httpContext;
  std::shared_ptr<Corvane::MethodInstance> m_methodInstance;
  std::shared_ptr<const Corvane::JsonRpcContext> m_context;
  mutable std::once_flag m_tokenOnce;
  mutable std::stop_source m_tokenSource{std::nostopstate};
};

}  // namespace Corvane
