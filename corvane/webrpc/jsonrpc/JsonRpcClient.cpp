#include <corvane/webrpc/jsonrpc/JsonRpcClient.h>

#include <span>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/waits/IWaitResult.h>
#include <corvane/core/waits/WaitHandlePool.h>
#include <corvane/http/client/HttpClientBase.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/websocket/WSClientExtensions.h>
#include <corvane/http/websocket/WSTextCollector.h>
#include <corvane/http/websocket/WebSocketClient.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/sockets/adapters/NormalDataHandlingAdapter.h>
#include <corvane/sockets/tcp/TcpClientBase.h>
#include <corvane/webrpc/jsonrpc/JsonObjectCutter.h>
#include <corvane/webrpc/jsonrpc/JsonRpcMessages.h>

namespace Corvane {

namespace {

constexpr const char* kWaitTimeoutText = "等待结果超时";
constexpr const char* kNoClientText = "JsonRpcClient还没有Setup，没有内部客户端。";

/// One pending call: its sign, then the reply that matched it.
class JsonRpcWaitResult : public WaitResult {
 public:
  std::shared_ptr<const nlohmann::ordered_json> Return;
  std::optional<JsonRpcError> Error;
};

/// A POST of `json` to the path of the client's URL, with Host and the body's own headers only.
std::vector<uint8_t> HttpRequestBytes(const ITcpClient& client, const std::string& json) {
  std::optional<IPHost> remote = client.RemoteIPHost();
  std::optional<std::string> path = remote ? remote->GetUrlPath() : std::nullopt;
  if (!remote || !path) throw InvalidOperationException("HTTP传输的JsonRpcClient的远程地址必须是URL。");
  HttpRequest request;
  FromJson(request, json);
  request.SetUrl(*path);
  SetHost(request, remote->Host());
  AsPost(request);
  return request.BuildAsBytes();
}

}  // namespace

/// What the inner client's receive hook reaches, weakly.
struct JsonRpcClient::Core {
  WaitHandlePool Waits;
  WSTextCollector Texts;
  std::mutex CutterMutex;
  std::shared_ptr<JsonObjectCutter> Cutter;

  void Match(std::string_view text) {
    if (text.find("result") == std::string_view::npos && text.find("error") == std::string_view::npos) return;
    auto reply = JsonRpcCodec::ReadResponse(text);
    if (!reply) return;
    auto result = std::make_shared<JsonRpcWaitResult>();
    result->SetSign(reply->Sign);
    result->SetStatus(1);
    result->Return = std::move(reply->Result);
    result->Error = std::move(reply->Error);
    Waits.SetRun(std::move(result));
  }

  void Receive(ITcpClient& client, ByteBlock* block, IRequestInfo* requestInfo) {
    // Over WebSocket only text messages are replies.
    if (auto* frame = dynamic_cast<WSDataFrame*>(requestInfo)) {
      if (auto text = Texts.Collect(client, *frame)) Match(*text);
      return;
    }
    if (auto* response = dynamic_cast<HttpResponse*>(requestInfo)) {
      Match(GetBody(*response));
      return;
    }
    if (block == nullptr) return;
    auto cutter = CutterFor(client);
    for (const auto& text : JsonObjectCutter::Cut(cutter.get(), block->Span()).Items) Match(text);
  }

  std::shared_ptr<JsonObjectCutter> CutterFor(ITcpClient& client) {
    auto adapter = client.DataHandlingAdapter();
    if (!dynamic_cast<NormalDataHandlingAdapter*>(adapter.get())) return nullptr;
    std::lock_guard lock(CutterMutex);
    if (!Cutter) Cutter = std::make_shared<JsonObjectCutter>(static_cast<size_t>(adapter->MaxPackageSize()));
    return Cutter;
  }
};

JsonRpcClient::JsonRpcClient() : m_core(std::make_shared<Core>()) {}

JsonRpcClient::~JsonRpcClient() {
  std::shared_ptr<ITcpClient> client;
  {
    std::lock_guard lock(m_mutex);
    client = std::move(m_client);
  }
  if (!client) return;
  client->OnHandleReceivedData().Remove(m_hook);
  // Nobody else holds the inner client, so nobody could close it any more.
  if (client.use_count() == 1) SafeDispose(client);
}

JsonRpcClient& JsonRpcClient::Setup(std::shared_ptr<CorvaneConfig> config) {
  if (!config) throw ArgumentNullException("config");
  Corvane::JRPT jrpt = config->GetValue(JsonRpcConfigExtensions::JRPTProperty());
  std::shared_ptr<ITcpClient> client;
  {
    std::lock_guard lock(m_mutex);
    if (!m_client) {
      if (jrpt == Corvane::JRPT::Websocket) {
        m_client = std::make_shared<WebSocketClient>();
      } else if (jrpt == Corvane::JRPT::Http) {
        m_client = std::make_shared<HttpClient>();
      } else {
        m_client = std::make_shared<TcpClient>();
      }
    }
    m_jrpt = jrpt;
    client = m_client;
  }
  client->Setup(std::move(config));
  return *this;
}

JsonRpcClient& JsonRpcClient::Setup(std::string_view ipHost) {
  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, IPHost(ipHost));
  return Setup(std::move(config));
}

JsonRpcClient& JsonRpcClient::Connect(std::chrono::milliseconds timeout) {
  std::shared_ptr<ITcpClient> client = Client();
  if (!client) throw InvalidOperationException(kNoClientText);
  std::weak_ptr<Core> weakCore = m_core;
  ITcpClient* inner = client.get();
  EventToken hook =
      client->OnHandleReceivedData().Add([weakCore, inner](ByteBlock* block, IRequestInfo* requestInfo) {
        if (auto core = weakCore.lock()) {
          try {
            core->Receive(*inner, block, requestInfo);
          } catch (...) {
            // A reply that cannot be read is no reply; the call ends by its time-out.
          }
        }
        return true;
      });
  EventToken previous;
  {
    std::lock_guard lock(m_mutex);
    previous = std::exchange(m_hook, hook);
  }
  if (previous.IsValid()) client->OnHandleReceivedData().Remove(previous);
  m_core->Texts.Forget(*client);
  client->Connect(timeout);
  return *this;
}

Task<void> JsonRpcClient::ConnectAsync(std::chrono::milliseconds timeout) {
  return RunOnPool([self = shared_from_this(), timeout] { self->Connect(timeout); });
}

void JsonRpcClient::Close() {
  if (auto client = Client()) client->Close();
}

bool JsonRpcClient::Online() const {
  auto client = Client();
  return client && client->Online();
}

const char* JsonRpcClient::NoInnerText() const {
  return kNoClientText;
}

JRPT JsonRpcClient::JRPT() const {
  std::lock_guard lock(m_mutex);
  return m_jrpt;
}

std::shared_ptr<ITcpClient> JsonRpcClient::Client() const {
  std::lock_guard lock(m_mutex);
  return m_client;
}

RpcCallResult JsonRpcClient::InvokeBoxed(const RpcCall& call) {
  if (DisposedValue()) throw ObjectDisposedException("JsonRpcClient");
  const IInvokeOption& option = call.Option != nullptr ? *call.Option : InvokeOption::WaitInvoke;
  std::shared_ptr<ITcpClient> client = Client();
  if (!client) throw InvalidOperationException(kNoClientText);
  const bool waits = option.FeedbackType() == FeedbackType::WaitInvoke;
  ThrowIfStopped(option);
  std::stop_token token = option.Token();

  auto request = std::make_shared<JsonRpcWaitResult>();
  WaitDataGuard wait(m_core->Waits, m_core->Waits.GetWaitData(request));
  std::string text = JsonRpcCodec::WriteRequest(call.InvokeKey, call.Parameters,
                                                waits ? std::optional(request->Sign()) : std::nullopt);
  if (waits) wait->SetCancellationToken(token);
  const Corvane::JRPT jrpt = JRPT();
  if (jrpt == Corvane::JRPT::Http) {
    std::vector<uint8_t> bytes = HttpRequestBytes(*client, text);
    client->DefaultSend(bytes);
  } else if (jrpt == Corvane::JRPT::Websocket) {
    SendWithWS(*client, std::string_view(text));
  } else {
    client->Send(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  if (!waits) return {};

  switch (wait->Wait(UsableTimeout(option.Timeout()))) {
    case WaitDataStatus::SetRunning:
      break;
    case WaitDataStatus::Overtime:
      throw TimeoutException(kWaitTimeoutText);
    case WaitDataStatus::Canceled:
      throw OperationCanceledException();
    default:
      throw ObjectDisposedException("JsonRpcClient");
  }
  auto reply = wait->WaitResultAs<JsonRpcWaitResult>();
  if (!reply) throw ObjectDisposedException("JsonRpcClient");
  if (const auto& error = reply->Error) throw RpcException(error->Message);
  RpcCallResult result;
  if (call.ResultType != nullptr && reply->Return) {
    result.Result = JsonRpcCodec::ConvertResult(*reply->Return, *call.ResultType);
  }
  return result;
}

Task<RpcCallResult> JsonRpcClient::InvokeBoxedAsync(RpcCall call) {
  return InvokeOnPool(shared_from_this(), std::move(call));
}

void JsonRpcClient::Dispose(bool disposing) {
  if (disposing) m_core->Waits.Dispose();
  DisposableObject::Dispose(disposing);
}

}  // namespace Corvane
