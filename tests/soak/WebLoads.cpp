#include "WebLoads.h"

#include <string>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/messages/HttpRequest.h>
#include <corvane/http/messages/HttpResponse.h>
#include <corvane/http/websocket/WSClientExtensions.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>

namespace Corvane::Soak {

namespace {

constexpr size_t kMaxHttpBody = 256 * 1024;
constexpr size_t kMaxWsBytes = 64 * 1024;
constexpr size_t kMaxWsCharacters = 8 * 1024;

std::string Describe(size_t sent, size_t got) {
  return "sent " + std::to_string(sent) + " bytes, got " + std::to_string(got) + " other bytes back";
}

}  // namespace

HttpLoad::HttpLoad(Strain& strain, int port, uint32_t seed)
    : m_strain(strain), m_random(seed), m_port(port) {}

HttpClient& HttpLoad::Client() {
  if (m_client && m_client->Online()) return *m_client;
  Drop();
  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, "127.0.0.1:" + std::to_string(m_port));
  m_client = ConnectClient<HttpClient>(m_strain, config);
  return *m_client;
}

void HttpLoad::Drop() {
  if (m_client) m_client->Dispose();
  m_client.reset();
}

Outcome HttpLoad::Echo() {
  const Outcome outcome = Attempt(m_strain, "http.echo", [&] {
    const auto body = RandomBytes(m_random, kMaxHttpBody);
    HttpRequest post;
    InitHeaders(AsPost(post)).SetUrl("/echo");
    post.SetContent(body);
    const auto response = Client().RequestContent(post, false, kOperationTimeout);
    if (!response) throw std::runtime_error("no response");
    std::vector<uint8_t> echoed;
    // A body cut off by a broken connection is a failure the strain explains; one that arrived
    // whole must be the one sent.
    if (!response->TryGetContent(echoed)) throw std::runtime_error("the echoed body did not arrive whole");
    if (response->StatusCode() != "200" || echoed != body) {
      m_strain.Counts.Fault("http.echo",
                            "status " + response->StatusCode() + ", " + Describe(body.size(), echoed.size()));
      return Outcome::Fault;
    }
    m_strain.Counts.Ok("http.echo");
    return Outcome::Ok;
  });
  // A request that timed out may still be answered later; a fresh connection cannot mix them up.
  if (outcome != Outcome::Ok) Drop();
  return outcome;
}

void HttpLoad::Run() {
  for (int64_t i = 0; i < kMaxOperationsPerLoad && m_strain.TimeLeft(); ++i) Echo();
}

WebSocketLoad::WebSocketLoad(Strain& strain, int port, uint32_t seed)
    : m_strain(strain), m_random(seed), m_port(port) {}

WebSocketClient& WebSocketLoad::Client() {
  if (m_client && m_client->Online() && GetHandshaked(*m_client)) return *m_client;
  Drop();
  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, "ws://127.0.0.1:" + std::to_string(m_port) + "/ws");
  auto client = std::make_shared<WebSocketClient>();
  auto inbox = std::make_shared<Inbox>();
  client->Received().Add([inbox](WebSocketClient&, WSDataFrame& frame) {
    if (frame.Opcode != WSDataType::Text && frame.Opcode != WSDataType::Binary) return;
    const auto payload = frame.Payload();
    {
      std::lock_guard lock(inbox->Mutex);
      inbox->Messages.push_back({frame.Opcode, std::vector<uint8_t>(payload.begin(), payload.end())});
    }
    inbox->Arrived.notify_all();
  });
  m_client = ConnectClient(m_strain, config, client);
  m_inbox = inbox;
  return *m_client;
}

void WebSocketLoad::Drop() {
  if (m_client) m_client->Dispose();
  m_client.reset();
  m_inbox.reset();
}

Outcome WebSocketLoad::Echo() {
  const Outcome outcome = Attempt(m_strain, "ws.echo", [&] {
    const bool asText = m_random() % 2 == 0;
    const std::string text = asText ? RandomText(m_random, kMaxWsCharacters) : std::string();
    const auto bytes =
        asText ? std::vector<uint8_t>(text.begin(), text.end()) : RandomBytes(m_random, kMaxWsBytes);
    auto& client = Client();
    auto inbox = m_inbox;
    if (asText) {
      SendWithWS(client, std::string_view(text));
    } else {
      SendWithWS(client, std::span<const uint8_t>(bytes));
    }
    std::unique_lock lock(inbox->Mutex);
    if (!inbox->Arrived.wait_for(lock, kOperationTimeout, [&] { return !inbox->Messages.empty(); }))
      throw std::runtime_error("no echo within the time-out");
    const auto echoed = std::move(inbox->Messages.front());
    inbox->Messages.pop_front();
    const auto type = asText ? WSDataType::Text : WSDataType::Binary;
    if (echoed.Type != type || echoed.Bytes != bytes) {
      m_strain.Counts.Fault("ws.echo", Describe(bytes.size(), echoed.Bytes.size()));
      return Outcome::Fault;
    }
    m_strain.Counts.Ok("ws.echo");
    return Outcome::Ok;
  });
  if (outcome != Outcome::Ok) Drop();
  return outcome;
}

void WebSocketLoad::Run() {
  for (int64_t i = 0; i < kMaxOperationsPerLoad && m_strain.TimeLeft(); ++i) Echo();
}

}  // namespace Corvane::Soak
