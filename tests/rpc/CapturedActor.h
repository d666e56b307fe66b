#pragma once
// A lone actor whose peer the test plays by hand: every frame it sends is kept, and received
// frames are fed to it on the test's thread, as its receive path.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <corvane/rpc/actor/RpcActor.h>

#include "ActorPair.h"
#include "WireBytes.h"

namespace Corvane::Testing {

/// A lone actor whose every frame is kept, for tests that play the peer by hand.
class CapturedActor {
 public:
  explicit CapturedActor(bool isService) : Actor(RpcActor::Create(isService)) {
    Actor->SetLogger(Log);
    RpcActorCallbacks callbacks;
    callbacks.OutputSend = [this](RpcActor&, const RpcActorCallbacks::Segments& segments) {
      Corvane::Wire::Bytes frame(segments[0].begin(), segments[0].end());
      frame.insert(frame.end(), segments[1].begin(), segments[1].end());
      {
        std::lock_guard lock(m_mutex);
        m_frames.push_back(std::move(frame));
      }
      m_sent.notify_all();
    };
    Actor->SetCallbacks(std::move(callbacks));
  }
  ~CapturedActor() { Actor->Dispose(); }

  /// The next frame the actor sends, or none within `timeout`.
  std::optional<Corvane::Wire::Bytes> Next(std::chrono::milliseconds timeout = std::chrono::seconds(2)) {
    std::unique_lock lock(m_mutex);
    if (!m_sent.wait_for(lock, timeout, [this] { return m_taken < m_frames.size(); })) return std::nullopt;
    return m_frames[m_taken++];
  }
  void Feed(const Corvane::Wire::Bytes& body) { Actor->InputReceivedData(body); }

  std::shared_ptr<RpcActor> Actor;
  std::shared_ptr<RecordingLog> Log = std::make_shared<RecordingLog>();

 private:
  std::mutex m_mutex;
  std::condition_variable m_sent;
  std::vector<Corvane::Wire::Bytes> m_frames;
  size_t m_taken = 0;
};

}  // namespace Corvane::Testing
