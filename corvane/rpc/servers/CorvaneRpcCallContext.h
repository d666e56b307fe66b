#pragma once

#include <memory>
#include <utility>

#include <corvane/rpc/invoke/CorvaneRpcPackage.h>
#include <corvane/rpc/servers/CallContext.h>
#include <corvane/rpc/servers/ICorvaneRpcCallContext.h>

namespace Corvane {

/// The context the CorvaneRpc engine gives each call it executes for its peer. The engine makes it
/// on the receive path, before the call is queued, so a cancellation that arrives while the call
/// waits for a thread is kept by its token source. Filled before the call starts; then read-only,
/// apart from TryCancel, which any thread may call.
class CorvaneRpcCallContext final : public CallContext, public ICorvaneRpcCallContext {
 public:
  CorvaneRpcCallContext(std::shared_ptr<ICaller> caller,
                        std::shared_ptr<Corvane::MethodInstance> methodInstance,
                        std::shared_ptr<const Corvane::CorvaneRpcPackage> request)
      : CallContext(std::move(caller), std::move(methodInstance)), m_request(std::move(request)) {}

  bool TryCancel() override {
    TokenSource().request_stop();
    return true;
  }
  std::shared_ptr<const Corvane::CorvaneRpcPackage> CorvaneRpcPackage() const override { return m_request; }
  Corvane::SerializationType SerializationType() const override {
    return m_request ? m_request->SerializationType() : static_cast<Corvane::SerializationType>(kNoRequest);
  }

 private:
  static constexpr uint8_t kNoRequest = 255;

  std::shared_ptr<const Corvane::CorvaneRpcPackage> m_request;
};

}  // namespace Corvane
