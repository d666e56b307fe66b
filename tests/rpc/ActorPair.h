#pragma once
// An in-memory connection between a service-end and a client-end RpcActor, for the engine's
// tests: each direction is a queue with a thread of its own that hands the frames to the other
// actor, as a socket's receive path would.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <corvane/core/logging/ILog.h>
#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/events/VerifyOptionEventArgs.h>
#include <corvane/rpc/messages/WaitSetID.h>
#include <corvane/rpc/registry/RpcStoreExtensions.h>
#include <corvane/rpc/servers/ICallContext.h>
#include <corvane/sockets/NotConnectedException.h>

#include "RegistrySupport.h"

namespace Corvane::Testing {

inline constexpr const char* kToken = "corv";

/// One direction of the connection. Frames pushed after Cut are refused as on a closed socket.
class Wire {
 public:
  explicit Wire(std::weak_ptr<RpcActor> receiver)
      : m_receiver(std::move(receiver)), m_thread([this] { Run(); }) {}
  ~Wire() { Stop(); }

  void Push(const RpcActorCallbacks::Segments& segments) {
    m_pushed.fetch_add(1);
    std::vector<uint8_t> frame(segments[0].begin(), segments[0].end());
    frame.insert(frame.end(), segments[1].begin(), segments[1].end());
    {
      std::lock_guard lock(m_mutex);
      if (m_cut) throw NotConnectedException();
      if (m_dropping) return;
      m_carried.push_back(frame);
      m_frames.push_back(std::move(frame));
    }
    m_changed.notify_all();
  }
  /// How many frames were sent into the wire, lost ones included.
  int Pushed() const { return m_pushed.load(); }
  /// Every frame the wire took to its receiver so far, in order.
  std::vector<std::vector<uint8_t>> Carried() const {
    std::lock_guard lock(m_mutex);
    return m_carried;
  }
  /// Frames are lost from now on, silently (a peer that never answers).
  void Drop() {
    std::lock_guard lock(m_mutex);
    m_dropping = true;
  }
  void Cut() {
    std::lock_guard lock(m_mutex);
    m_cut = true;
  }
  void Stop() {
    {
      std::lock_guard lock(m_mutex);
      m_stopped = true;
      m_cut = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  void Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
      m_changed.wait(lock, [this] { return m_stopped || !m_frames.empty(); });
      if (m_stopped) return;
      std::vector<uint8_t> frame = std::move(m_frames.front());
      m_frames.pop_front();
      lock.unlock();
      if (auto receiver = m_receiver.lock()) receiver->InputReceivedData(frame);
      lock.lock();
    }
  }

  std::weak_ptr<RpcActor> m_receiver;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::vector<uint8_t>> m_frames;
  std::vector<std::vector<uint8_t>> m_carried;
  bool m_dropping = false;
  bool m_cut = false;
  bool m_stopped = false;
  std::atomic<int> m_pushed{0};
  std::thread m_thread;  // last, so that it starts with everything else in place
};

/// The object that owns one end, as a method sees it through its call context.
struct TestConnection : ICaller {
  std::weak_ptr<RpcActor> Actor;
};

/// Collects what the actors log.
class RecordingLog : public ILog {
 public:
  LogType GetLogType() const override {
    return LogType::Trace | LogType::Debug | LogType::Info | LogType::Warning | LogType::Error;
  }
  void SetLogType(LogType) override {}
  void Log(LogType logType, const void*, const std::string& message, std::exception_ptr) override {
    std::lock_guard lock(m_mutex);
    m_lines.push_back({logType, message});
  }
  std::vector<std::pair<LogType, std::string>> Lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::pair<LogType, std::string>> m_lines;
};

/// One end: its actor, the connection object that owns it, and its own method registry.
struct ActorEnd {
  explicit ActorEnd(bool isService) : Actor(RpcActor::Create(isService)) {
    Connection->Actor = Actor;
    Actor->SetCaller(Connection);
    Actor->SetLogger(Log);
    Actor->SetRpcStore(Store);
    Store->AddRpcParser("TestParser", Parser);
  }

  std::shared_ptr<MethodInstance> Method(const std::string& key) const {
    return Parser->Actions.GetMethodInstance(key);
  }

  std::shared_ptr<RpcActor> Actor;
  std::shared_ptr<TestConnection> Connection = std::make_shared<TestConnection>();
  std::shared_ptr<RecordingLog> Log = std::make_shared<RecordingLog>();
  std::shared_ptr<RpcStore> Store = NewStore();
  std::shared_ptr<TestParser> Parser = std::make_shared<TestParser>();
};

/// A service end and a client end joined by two wires. The service admits the token kToken and
/// refuses any other with "Token不受理"; OnHandshaking and OnResetID may be replaced before use.
class ActorPair {
 public:
  ActorPair()
      : Service(true),
        Client(false),
        m_toService(std::make_shared<Wire>(Service.Actor)),
        m_toClient(std::make_shared<Wire>(Client.Actor)) {
    Join(Service, m_toClient);
    Join(Client, m_toService);
  }
  ~ActorPair() {
    m_toService->Stop();
    m_toClient->Stop();
    Service.Actor->Dispose();
    Client.Actor->Dispose();
  }

  /// Replaces one callback of an end, keeping the others.
  template <class F>
  static void Update(ActorEnd& end, F change) {
    RpcActorCallbacks callbacks = end.Actor->Callbacks();
    change(callbacks);
    end.Actor->SetCallbacks(std::move(callbacks));
  }

  void Handshake(const std::optional<std::string>& id = std::nullopt) { Client.Actor->Handshake(kToken, id); }

  /// The socket drops: both wires are cut and both ends closed, as their transports do.
  void Disconnect() {
    m_toService->Cut();
    m_toClient->Cut();
    Client.Actor->Close("远程主机主动断开连接");
    Service.Actor->Close("远程主机主动断开连接");
  }
  Wire& ToService() { return *m_toService; }
  Wire& ToClient() { return *m_toClient; }

  ActorEnd Service;
  ActorEnd Client;

 private:
  // The callbacks hold the outgoing wire, since a call still running on the pool may send after
  // the pair is gone.
  static void Join(ActorEnd& end, const std::shared_ptr<Wire>& outgoing) {
    RpcActorCallbacks callbacks;
    callbacks.OutputSend = [outgoing](RpcActor&, const RpcActorCallbacks::Segments& segments) {
      outgoing->Push(segments);
    };
    callbacks.GetInvokeMethod = [parser = end.Parser](const std::string& key) {
      return parser->Actions.GetMethodInstance(key);
    };
    if (end.Actor->IsService()) {
      callbacks.OnHandshaking = [](RpcActor&, VerifyOptionEventArgs& e) {
        e.IsPermitOperation = e.Token() == kToken;
        if (!e.IsPermitOperation) e.Message = "Token不受理";
      };
    }
    end.Actor->SetCallbacks(std::move(callbacks));
  }

  std::shared_ptr<Wire> m_toService;
  std::shared_ptr<Wire> m_toClient;
};

}  // namespace Corvane::Testing
