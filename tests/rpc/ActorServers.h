#pragma once
// The methods that the engine's tests call over an ActorPair.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <corvane/core/TypeBuilder.h>
#include <corvane/core/waits/SleepUnlessStopped.h>
#include <corvane/rpc/attributes/CorvaneRpcAttribute.h>
#include <corvane/rpc/attributes/IRpcActionFilter.h>
#include <corvane/rpc/invoke/CorvaneRpcPackage.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/rpc/servers/ICorvaneRpcCallContext.h>
#include <corvane/rpc/servers/RpcServer.h>

#include "ActorPair.h"

namespace Corvane::Testing {

/// What the methods saw, for the tests to wait on.
class Journal {
 public:
  void Write(std::string entry) {
    {
      std::lock_guard lock(m_mutex);
      m_entries.push_back(std::move(entry));
    }
    m_changed.notify_all();
  }
  /// Waits until `entry` is written, at most `timeout`.
  bool WaitFor(const std::string& entry, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return Has(entry); });
  }
  std::vector<std::string> Entries() const {
    std::lock_guard lock(m_mutex);
    return m_entries;
  }

 private:
  bool Has(const std::string& entry) const {
    for (const auto& written : m_entries)
      if (written == entry) return true;
    return false;
  }

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_entries;
};

/// Refuses odd arguments before the method runs.
struct EvenOnlyFilter : RpcActionFilterAttribute {
  void Executing(const std::shared_ptr<ICallContext>&, std::span<Value> parameters,
                 InvokeResult& result) const override {
    if (parameters.size() > 0 && parameters[0].As<int32_t>() % 2 != 0) {
      result.Status = InvokeStatus::Exception;
      result.Message = "只收偶数";
    }
  }
};

inline CorvaneRpcAttribute WithContext() {
  CorvaneRpcAttribute attribute;
  attribute.MethodFlags = MethodFlags::IncludeCallContext;
  return attribute;
}

/// The service's methods, under "toolbox.<name>".
struct Toolbox : RpcServer {
  int32_t Add(int32_t a, int32_t b) { return a + b; }
  std::string Echo(std::string text) { return text; }
  void Fail(std::string message) { throw std::runtime_error(message); }
  int32_t Sleep(int32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return ms;
  }
  /// Sleep that first notes "napping", so that a test knows the call has arrived.
  int32_t Nap(int32_t ms) {
    Seen->Write("napping");
    return Sleep(ms);
  }
  void Record(std::string text) { Seen->Write(text); }
  void Scale(int32_t& value, std::string& text) {
    value *= 2;
    text += "!";
  }
  int32_t Half(int32_t value) { return value / 2; }
  /// Who called, as the context tells it.
  std::string WhoCalls(std::shared_ptr<ICorvaneRpcCallContext> context) {
    auto connection = std::dynamic_pointer_cast<TestConnection>(context->Caller());
    return context->CorvaneRpcPackage()->SourceId().value_or("?") + (connection ? "@connection" : "@nobody");
  }
  /// Waits for its token, looking only after `delayMs`; records how it ended.
  bool AwaitCancel(std::shared_ptr<ICallContext> context, int32_t delayMs) {
    Seen->Write("started");
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    const bool cancelled = !SleepUnlessStopped(context->TokenSource().get_token(), std::chrono::seconds(5));
    Seen->Write(cancelled ? "cancelled" : "not cancelled");
    return cancelled;
  }
  /// Calls the client back through the connection it came on.
  int32_t AskBack(std::shared_ptr<ICallContext> context, int32_t value) {
    auto caller = context->Caller();
    if (auto connection = std::dynamic_pointer_cast<TestConnection>(caller))
      return connection->Actor.lock()->Invoke<int32_t>("peer.twice", InvokeOption::WaitInvoke, value);
    return std::dynamic_pointer_cast<IRpcClient>(caller)->Invoke<int32_t>("peer.twice",
                                                                          InvokeOption::WaitInvoke, value);
  }

  std::shared_ptr<Journal> Seen = std::make_shared<Journal>();

  static void Describe(TypeBuilder<Toolbox>& type) {
    type.Name("Toolbox");
    type.Method("Add", &Toolbox::Add, {"a", "b"}).With(CorvaneRpcAttribute{});
    type.Method("Echo", &Toolbox::Echo, {"text"}).With(CorvaneRpcAttribute{});
    type.Method("Fail", &Toolbox::Fail, {"message"}).With(CorvaneRpcAttribute{});
    type.Method("Sleep", &Toolbox::Sleep, {"ms"}).With(CorvaneRpcAttribute{});
    type.Method("Nap", &Toolbox::Nap, {"ms"}).With(CorvaneRpcAttribute{});
    type.Method("Record", &Toolbox::Record, {"text"}).With(CorvaneRpcAttribute{});
    type.Method("Scale", &Toolbox::Scale, {"value", "text"}).With(CorvaneRpcAttribute{});
    type.Method("Half", &Toolbox::Half, {"value"}).With(CorvaneRpcAttribute{}).With(EvenOnlyFilter{});
    type.Method("WhoCalls", &Toolbox::WhoCalls, {"context"}).With(WithContext());
    type.Method("AwaitCancel", &Toolbox::AwaitCancel, {"context", "delayMs"}).With(WithContext());
    type.Method("AskBack", &Toolbox::AskBack, {"context", "value"}).With(WithContext());
  }
};

/// The client's methods, under "peer.<name>".
struct Peer : RpcServer {
  int32_t Twice(int32_t value) { return 2 * value; }
  void Triple(int32_t& value, std::string& text) {
    value *= 3;
    text += "?";
  }
  /// "<the record's SourceId>-><this client's ID>", with "(routed)" for a relayed call.
  std::string WhoCalls(std::shared_ptr<ICorvaneRpcCallContext> context) {
    auto connection = std::dynamic_pointer_cast<TestConnection>(context->Caller());
    auto self = connection ? connection->Actor.lock() : nullptr;
    const auto& request = *context->CorvaneRpcPackage();
    return request.SourceId().value_or("?") + "->" + (self ? self->ID().value_or("?") : "?") +
           (request.Route() ? "(routed)" : "");
  }
  /// Returns `value` once the test writes "open" into Gate.
  int32_t Held(int32_t value) {
    Gate->Write("held");
    Gate->WaitFor("open");
    return value;
  }

  std::shared_ptr<Journal> Gate = std::make_shared<Journal>();

  static void Describe(TypeBuilder<Peer>& type) {
    type.Name("Peer");
    type.Method("Twice", &Peer::Twice, {"value"}).With(CorvaneRpcAttribute{});
    type.Method("Triple", &Peer::Triple, {"value", "text"}).With(CorvaneRpcAttribute{});
    type.Method("WhoCalls", &Peer::WhoCalls, {"context"}).With(WithContext());
    type.Method("Held", &Peer::Held, {"value"}).With(CorvaneRpcAttribute{});
  }
};

/// A handshaked pair whose service offers a Toolbox and whose client offers a Peer.
class ServedPair : public ActorPair {
 public:
  ServedPair() {
    RegisterServer<Toolbox>(*Service.Store, Tools);
    RegisterServer<Peer>(*Client.Store, Peers);
  }

  std::shared_ptr<Toolbox> Tools = std::make_shared<Toolbox>();
  std::shared_ptr<Peer> Peers = std::make_shared<Peer>();
};

}  // namespace Corvane::Testing
