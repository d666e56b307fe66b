#pragma once

#include <exception>
#include <memory>
#include <span>

#include <corvane/core/Attribute.h>
#include <corvane/core/Task.h>
#include <corvane/core/Value.h>
#include <corvane/rpc/registry/InvokeResult.h>
#include <corvane/rpc/servers/ICallContext.h>

namespace Corvane {

/// Hooks around the execution of a method (RpcStore::Execute). Each hook may change the result,
/// and the arguments before the method runs. Every ...Async twin is called right after its hook,
/// on the same thread, and its task is not awaited: work it leaves running must own copies of
/// what it keeps (the context pointer may be copied; the arguments and the result may not be
/// kept by reference). Filters are attributes, shared by every call, so the hooks are const and
/// may run on several threads at once.
class IRpcActionFilter {
 public:
  virtual ~IRpcActionFilter() = default;

  /// After the method returned (the result holds Success and its value).
  virtual void Executed(const std::shared_ptr<ICallContext>& callContext, std::span<Value> parameters,
                        InvokeResult& invokeResult) const = 0;
  virtual Task<void> ExecutedAsync(const std::shared_ptr<ICallContext>& callContext,
                                   std::span<Value> parameters, InvokeResult& invokeResult) const = 0;
  /// After a failure of the method or of an Executing or Executed hook. `exception` is what the
  /// method threw itself when the method failed, else the hook's failure. A failure of this hook
  /// leaves Execute.
  virtual void ExecutException(const std::shared_ptr<ICallContext>& callContext, std::span<Value> parameters,
                               InvokeResult& invokeResult, const std::exception_ptr& exception) const = 0;
  virtual Task<void> ExecutExceptionAsync(const std::shared_ptr<ICallContext>& callContext,
                                          std::span<Value> parameters, InvokeResult& invokeResult,
                                          const std::exception_ptr& exception) const = 0;
  /// Before the method. Leaving the status at anything but Ready skips the method: Success
  /// answers with the filter's result.
  virtual void Executing(const std::shared_ptr<ICallContext>& callContext, std::span<Value> parameters,
                         InvokeResult& invokeResult) const = 0;
  virtual Task<void> ExecutingAsync(const std::shared_ptr<ICallContext>& callContext,
                                    std::span<Value> parameters, InvokeResult& invokeResult) const = 0;
};

/// Base of filters attached to methods as attributes; every hook does nothing, and the twins
/// return a completed task. Override the ones you need.
///   type.Method("Add", &Calculator::Add).With(CorvaneRpcAttribute{}).With(AuditFilter{log});
struct RpcActionFilterAttribute : Attribute, IRpcActionFilter {
  void Executed(const std::shared_ptr<ICallContext>& /*callContext*/, std::span<Value> /*parameters*/,
                InvokeResult& /*invokeResult*/) const override {}
  Task<void> ExecutedAsync(const std::shared_ptr<ICallContext>& /*callContext*/,
                           std::span<Value> /*parameters*/, InvokeResult& /*invokeResult*/) const override {
    return CompletedTask();
  }
  void ExecutException(const std::shared_ptr<ICallContext>& /*callContext*/, std::span<Value> /*parameters*/,
                       InvokeResult& /*invokeResult*/,
                       const std::exception_ptr& /*exception*/) const override {}
  Task<void> ExecutExceptionAsync(const std::shared_ptr<ICallContext>& /*callContext*/,
                                  std::span<Value> /*parameters*/, InvokeResult& /*invokeResult*/,
                                  const std::exception_ptr& /*exception*/) const override {
    return CompletedTask();
  }
  void Executing(const std::shared_ptr<ICallContext>& /*callContext*/, std::span<Value> /*parameters*/,
                 InvokeResult& /*invokeResult*/) const override {}
  Task<void> ExecutingAsync(const std::shared_ptr<ICallContext>& /*callContext*/,
                            std::span<Value> /*parameters*/, InvokeResult& /*invokeResult*/) const override {
    return CompletedTask();
  }
};

}  // namespace Corvane
