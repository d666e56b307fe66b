#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/rpc/invoke/IRpcClient.h>
#include <corvane/rpc/invoke/InvokeOption.h>

namespace Corvane {

/// What every web dialect's client shares: the TryCanInvoke predicate, which generated proxies
/// consult and the client only keeps. Safe to use from any thread.
class RpcClientGate : public virtual IRpcClient {
 public:
  CanInvokePredicate TryCanInvoke() const override {
    std::lock_guard lock(m_gateMutex);
    return m_tryCanInvoke;
  }
  void SetTryCanInvoke(CanInvokePredicate predicate) override {
    std::lock_guard lock(m_gateMutex);
    m_tryCanInvoke = std::move(predicate);
  }

 protected:
  /// A call that waits for its result is cancelled before it sends when its token has stopped:
  /// OperationCanceledException.
  static void ThrowIfStopped(const IInvokeOption& option) {
    if (option.FeedbackType() == FeedbackType::WaitInvoke && option.Token().stop_requested())
      throw OperationCanceledException();
  }
  /// A time-out under a second is no usable wait for a round trip.
  static std::chrono::milliseconds UsableTimeout(std::chrono::milliseconds timeout) {
    return timeout < InvokeOption::kMinimumTimeout ? InvokeOption::kDefaultTimeout : timeout;
  }
  /// InvokeBoxed on the worker pool; the task holds the client and the call.
  template <class TClient>
  static Task<RpcCallResult> InvokeOnPool(std::shared_ptr<TClient> client, RpcCall call) {
    return RunOnPool(
        [client = std::move(client), call = std::move(call)] { return client->InvokeBoxed(call); });
  }

 private:
  mutable std::mutex m_gateMutex;
  CanInvokePredicate m_tryCanInvoke;
};

}  // namespace Corvane
