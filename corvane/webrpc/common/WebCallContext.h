#pragma once

#include <memory>
#include <mutex>
#include <stop_token>
#include <utility>

#include <corvane/webrpc/common/IHttpCallContext.h>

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

/// What every web dialect's call context holds: the connection, the HTTP exchange (none when the
/// call came another way), the method, and a cancellation source made on first use that nothing
/// in the services stops. TInterface is the dialect's context interface.
template <class TInterface>
class WebCallContext : public TInterface {
 public:
  WebCallContext(std::shared_ptr<ITcpClientBase> client, std::shared_ptr<Corvane::HttpContext> httpContext,
                 std::shared_ptr<Corvane::MethodInstance> methodInstance)
      : m_caller(std::make_shared<ConnectionCaller>(std::move(client))),
        m_httpContext(std::move(httpContext)),
        m_methodInstance(std::move(methodInstance)) {}

  std::shared_ptr<ICaller> Caller() const override { return m_caller; }
  /// The connection the request came from.
  const std::shared_ptr<ITcpClientBase>& Client() const { return m_caller->Client(); }
  std::shared_ptr<Corvane::MethodInstance> MethodInstance() const override { return m_methodInstance; }
  void SetMethodInstance(std::shared_ptr<Corvane::MethodInstance> value) {
    m_methodInstance = std::move(value);
  }
  std::stop_source TokenSource() const override {
    std::call_once(m_tokenOnce, [this] { m_tokenSource = std::stop_source(); });
    return m_tokenSource;
  }
  std::shared_ptr<Corvane::HttpContext> HttpContext() const override { return m_httpContext; }

 private:
  std::shared_ptr<ConnectionCaller> m_caller;
  std::shared_ptr<Corvane::HttpContext> m_httpContext;
  std::shared_ptr<Corvane::MethodInstance> m_methodInstance;
  mutable std::once_flag m_tokenOnce;
  mutable std::stop_source m_tokenSource{std::nostopstate};
};

}  // namespace Corvane
