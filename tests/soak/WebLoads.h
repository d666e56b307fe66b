#pragma once
// The HTTP and WebSocket loads of a soak run: echo posts and echoed WebSocket messages, each
// answer checked byte for byte. Each load owns its client and makes a new one when the strain
// breaks it, or when an answer is late (a late answer must not be taken for the next one's).
//
// Threads: one load runs on one thread; several loads run side by side.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include <corvane/http/client/HttpClientBase.h>
#include <corvane/http/websocket/WebSocketClient.h>

#include "Strain.h"

namespace Corvane::Soak {

/// Posts random bodies to "/echo" and checks that each comes back whole.
class HttpLoad {
 public:
  HttpLoad(Strain& strain, int port, uint32_t seed);
  ~HttpLoad() { Drop(); }
  Outcome Echo();
  void Run();

 private:
  HttpClient& Client();
  void Drop();

  Strain& m_strain;
  std::mt19937 m_random;
  int m_port;
  std::shared_ptr<HttpClient> m_client;
};

/// Sends random text and binary messages on "/ws" and checks each echo.
class WebSocketLoad {
 public:
  WebSocketLoad(Strain& strain, int port, uint32_t seed);
  ~WebSocketLoad() { Drop(); }
  Outcome Echo();
  void Run();

 private:
  /// The data frames that came back, for the load's thread to wait on.
  struct Inbox {
    struct Message {
      WSDataType Type;
      std::vector<uint8_t> Bytes;
    };
    std::mutex Mutex;
    std::condition_variable Arrived;
    std::deque<Message> Messages;
  };

  WebSocketClient& Client();
  void Drop();

  Strain& m_strain;
  std::mt19937 m_random;
  int m_port;
  std::shared_ptr<WebSocketClient> m_client;
  std::shared_ptr<Inbox> m_inbox;
};

}  // namespace Corvane::Soak
