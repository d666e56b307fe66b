#pragma once
// A lone actor that a test plays the peer of by hand, and the hand-written records it is fed.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/actor/RpcActor.h>

#include "ActorPair.h"
#include "WireBytes.h"

namespace Corvane::Testing {

/// An actor whose every sent frame is kept.
class CapturedActor {
 public:
  using Bytes = Corvane::Wire::Bytes;

  explicit CapturedActor(bool isService) : Actor(RpcActor::Create(isService)) {
    Actor->SetLogger(Log);
    RpcActorCallbacks callbacks;
    // The frames are shared with the callback: a pool thread may still be sending when the test ends.
    callbacks.OutputSend = [sent = m_sent](RpcActor&, const RpcActorCallbacks::Segments& segments) {
      Bytes frame(segments[0].begin(), segments[0].end());
      frame.insert(frame.end(), segments[1].begin(), segments[1].end());
      {
        std::lock_guard lock(sent->Mutex);
        sent->Frames.push_back(std::move(frame));
      }
      sent->Added.notify_all();
    };
    Actor->SetCallbacks(std::move(callbacks));
  }
  ~CapturedActor() { Actor->Dispose(); }

  /// The next frame the actor sends, or none within `timeout`.
  std::optional<Bytes> Next(std::chrono::milliseconds timeout = std::chrono::seconds(2)) {
    Sent& sent = *m_sent;
    std::unique_lock lock(sent.Mutex);
    if (!sent.Added.wait_for(lock, timeout, [&] { return sent.Taken < sent.Frames.size(); }))
      return std::nullopt;
    return sent.Frames[sent.Taken++];
  }
  void Feed(const Bytes& body) { Actor->InputReceivedData(body); }

  std::shared_ptr<RpcActor> Actor;
  std::shared_ptr<RecordingLog> Log = std::make_shared<RecordingLog>();

 private:
  struct Sent {
    std::mutex Mutex;
    std::condition_variable Added;
    std::vector<Bytes> Frames;
    size_t Taken = 0;
  };
  std::shared_ptr<Sent> m_sent = std::make_shared<Sent>();
};

}  // namespace Corvane::Testing

namespace Corvane::Wire {

inline Bytes Number(int16_t protocol) {
  return Le(static_cast<uint16_t>(protocol), 2);
}

/// An invoke reply as a player writes it, with JSON result bytes.
inline Bytes InvokeReply(int64_t sign, bool route, const std::optional<std::string>& source,
                         const std::optional<std::string>& target,
                         int16_t protocol = CorvaneRpcUtility::P_1200_Invoke_Response,
                         std::string_view jsonResult = "7") {
  const Bytes result = Raw(jsonResult);
  return Join({Number(protocol), Bool(route), OptStr(source), OptStr(target), NullStr(), I64(sign), Bytes{1},
               Bytes{1}, Bytes{2}, Bytes{0}, NullStr(), Bytes{1}, I32(static_cast<int32_t>(result.size())),
               result, Bytes{0}});
}

}  // namespace Corvane::Wire
