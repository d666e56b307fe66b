#pragma once

#include <memory>
#include <stop_token>
#include <utility>

#include <corvane/rpc/servers/ICallContext.h>

namespace Corvane {

/// A plain call context: the caller, the method and a cancellation source made with the context,
/// so that a stop requested before the method first looks is not lost. The setters are for the
/// engine before the call starts. ICallContext is a virtual base, so that a dialect's context can
/// derive from this class and from its own context interface.
class CallContext : public virtual ICallContext {
 public:
  CallContext() = default;
  CallContext(std::shared_ptr<ICaller> caller, std::shared_ptr<Corvane::MethodInstance> methodInstance)
      : m_caller(std::move(caller)), m_methodInstance(std::move(methodInstance)) {}

  std::shared_ptr<ICaller> Caller() const override { return m_caller; }
  void SetCaller(std::shared_ptr<ICaller> value) { m_caller = std::move(value); }
  std::shared_ptr<Corvane::MethodInstance> MethodInstance() const override { return m_methodInstance; }
  void SetMethodInstance(std::shared_ptr<Corvane::MethodInstance> value) {
    m_methodInstance = std::move(value);
  }
  std::stop_source TokenSource() const override { return m_tokenSource; }

 private:
  std::shared_ptr<ICaller> m_caller;
  std::shared_ptr<Corvane::MethodInstance> m_methodInstance;
  std::stop_source m_tokenSource;
};

}  // namespace Corvane
