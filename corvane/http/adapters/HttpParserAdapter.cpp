#include <corvane/http/adapters/HttpParserAdapter.h>

#include <algorithm>
#include <string_view>

#include <corvane/core/BlockingScope.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/logging/LoggerExtensions.h>
#include <corvane/core/tasks/EasyTask.h>
#include <corvane/http/messages/HttpBodyFeed.h>
#include <corvane/http/messages/HttpResponse.h>

namespace Corvane::detail {

namespace {

constexpr std::string_view kTerminator = "\r\n\r\n";
constexpr const char* kOverflow = "缓存的数据长度大于设定值的情况下未收到解析信号";

}  // namespace

void HttpParserAdapter::PreviewReceived(ByteBlock& block) {
  if (m_broken || m_replaced) return;
  std::span<uint8_t> data(block.Buffer(), static_cast<size_t>(block.Len()));
  const bool fromCache = !m_cache.empty();
  if (fromCache) {
    m_cache.insert(m_cache.end(), data.begin(), data.end());
    data = m_cache;
  }
  const size_t used = Parse(data);
  if (m_replaced) {
    std::vector<uint8_t> rest(data.begin() + static_cast<std::ptrdiff_t>(used), data.end());
    m_cache.clear();
    ForwardToReplacement(rest);
    return;
  }
  if (m_broken) return;
  if (fromCache) {
    m_cache.erase(m_cache.begin(), m_cache.begin() + static_cast<std::ptrdiff_t>(used));
  } else {
    m_cache.assign(data.begin() + static_cast<std::ptrdiff_t>(used), data.end());
  }
  if (m_cache.size() > static_cast<size_t>(std::max(MaxPackageSize(), 0))) throw CorvaneException(kOverflow);
}

size_t HttpParserAdapter::Parse(std::span<uint8_t> data) {
  size_t pos = 0;
  while (pos < data.size() && !m_replaced && !m_broken) {
    const size_t used =
        m_framing == HttpFraming::Skip ? ParseHeader(data.subspan(pos)) : FeedBody(data.subspan(pos));
    if (used == 0) break;
    pos += used;
  }
  return pos;
}

size_t HttpParserAdapter::ParseHeader(std::span<uint8_t> data) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  size_t begin = 0;
  while (begin < text.size() && (text[begin] == '\r' || text[begin] == '\n')) ++begin;
  if (begin == text.size()) {
    m_searchFrom = 0;
    return text.size();
  }
  const size_t end = text.find(kTerminator, std::max(begin, m_searchFrom));
  if (end == std::string_view::npos) {
    m_searchFrom = text.size() >= kTerminator.size() ? text.size() - (kTerminator.size() - 1) : 0;
    return 0;
  }
  m_searchFrom = 0;
  const size_t headerEnd = end + kTerminator.size();
  ByteBlock view(data.first(headerEnd));
  auto message = NewMessage();
  message->ParsingHeader(view, static_cast<int32_t>(headerEnd));
  const HttpFraming framing = Frame(*message);
  const size_t available = data.size() - headerEnd;
  switch (framing) {
    case HttpFraming::Skip:
      return headerEnd;
    case HttpFraming::Empty: {
      // A HEAD answer or a 304 keeps the length it declares for the resource.
      const int64_t declared = message->ContentLength();
      message->SetContent({});
      message->SetContentLength(declared);
      Deliver(message);
      return headerEnd;
    }
    case HttpFraming::Length: {
      const int64_t length = message->ContentLength();
      if (static_cast<uint64_t>(length) <= available) {
        const auto body = data.subspan(headerEnd, static_cast<size_t>(length));
        message->SetContent(std::vector<uint8_t>(body.begin(), body.end()));
        Deliver(message);
        return headerEnd + static_cast<size_t>(length);
      }
      m_remaining = length;
      break;
    }
    case HttpFraming::Chunked:
      m_chunks.Reset();
      break;
    case HttpFraming::UntilClose:
      break;
  }
  m_framing = framing;
  DeliverStreaming(std::move(message));
  return headerEnd;
}

size_t HttpParserAdapter::FeedBody(std::span<uint8_t> data) {
  const auto feed = CurrentFeed();
  const auto push = [&](std::span<const uint8_t> bytes) {
    if (feed && !feed->Abandoned()) feed->Push(bytes);
  };
  switch (m_framing) {
    case HttpFraming::Length: {
      const size_t count =
          static_cast<size_t>(std::min<int64_t>(m_remaining, static_cast<int64_t>(data.size())));
      push(data.first(count));
      m_remaining -= static_cast<int64_t>(count);
      if (m_remaining == 0) FinishBody();
      return count;
    }
    case HttpFraming::Chunked: {
      size_t consumed = 0;
      if (m_chunks.Read(data, consumed, push) == ChunkReader::Result::End) FinishBody();
      return consumed;
    }
    case HttpFraming::UntilClose:
      push(data);
      return data.size();
    default:
      return 0;
  }
}

void HttpParserAdapter::Deliver(const std::shared_ptr<HttpBase>& message) {
  m_exchange = message->Exchange();
  DeliverPacket(nullptr, message.get());
  m_exchange.reset();
  if (Replaced()) m_replaced = true;
}

void HttpParserAdapter::DeliverStreaming(std::shared_ptr<HttpBase> message) {
  auto feed = message->BeginFeed();
  {
    std::lock_guard lock(m_feedMutex);
    m_feed = feed;
    m_feedEndsAtClose = m_framing == HttpFraming::UntilClose;
  }
  m_exchange = message->Exchange();
  auto done = std::make_shared<HandlerDone>();
  m_handler = done;
  auto callback = ReceivedCallBack();
  std::weak_ptr<ITcpClientBase> client = Client();
  EasyTask::Run([message = std::move(message), callback = std::move(callback), client, done]() mutable {
    try {
      if (callback) callback(nullptr, message.get());
    } catch (...) {
      if (auto owner = client.lock()) {
        if (auto logger = owner->Logger())
          Error(*logger, owner.get(), ExceptionMessage(std::current_exception()));
      }
    }
    // Nobody reads the rest once the handler has let go of the message.
    message.reset();
    std::lock_guard lock(done->Mutex);
    done->Done = true;
    done->Changed.notify_all();
  });
}

void HttpParserAdapter::FinishBody() {
  if (auto feed = CurrentFeed()) feed->End();
  if (auto done = m_handler) {
    BlockingScope blocking;
    std::unique_lock lock(done->Mutex);
    done->Changed.wait(lock, [&] { return done->Done; });
  }
  {
    std::lock_guard lock(m_feedMutex);
    m_feed.reset();
    m_feedEndsAtClose = false;
  }
  m_handler.reset();
  m_exchange.reset();
  m_framing = HttpFraming::Skip;
  if (Replaced()) m_replaced = true;
}

bool HttpParserAdapter::Replaced() const {
  if (DisposedValue()) return true;
  // Without a connection (an adapter driven on its own) nothing can replace it.
  auto client = Client();
  return client && client->DataHandlingAdapter().get() != this;
}

void HttpParserAdapter::ForwardToReplacement(std::span<const uint8_t> rest) {
  if (rest.empty()) return;
  auto client = Client();
  if (!client) return;
  auto next = client->DataHandlingAdapter();
  if (!next || next.get() == this) return;
  std::vector<uint8_t> copy(rest.begin(), rest.end());
  ByteBlock view{std::span<uint8_t>(copy)};
  next->ReceivedInput(view);
}

std::shared_ptr<HttpBodyFeed> HttpParserAdapter::CurrentFeed() const {
  std::lock_guard lock(m_feedMutex);
  return m_feed;
}

void HttpParserAdapter::Reset() {
  NormalDataHandlingAdapter::Reset();
  m_cache.clear();
  m_cache.shrink_to_fit();
  m_searchFrom = 0;
  m_remaining = 0;
  m_chunks.Reset();
  m_framing = HttpFraming::Skip;
  m_exchange.reset();
  m_handler.reset();
  std::shared_ptr<HttpBodyFeed> feed;
  {
    std::lock_guard lock(m_feedMutex);
    feed = std::move(m_feed);
    m_feedEndsAtClose = false;
  }
  if (feed) feed->Fail();
}

void HttpParserAdapter::OnError(const std::string& error, bool reset, bool log) {
  if (!reset) {
    NormalDataHandlingAdapter::OnError(error, false, log);
    return;
  }
  const auto exchange = m_exchange;
  NormalDataHandlingAdapter::OnError(error, true, log);
  m_broken = true;
  if (auto client = Client()) {
    try {
      OnMalformed(*client, exchange);
    } catch (...) {
    }
    CloseAfterSend(client);
  }
}

void HttpParserAdapter::Dispose(bool disposing) {
  // A connection takes its adapter away and disposes it before its break handlers run, so the
  // adapter itself ends the body; its reader would otherwise wait out the whole read time-out.
  ConnectionClosed();
  NormalDataHandlingAdapter::Dispose(disposing);
}

void HttpParserAdapter::ConnectionClosed() {
  std::shared_ptr<HttpBodyFeed> feed;
  bool endsWell = false;
  {
    std::lock_guard lock(m_feedMutex);
    feed = m_feed;
    endsWell = m_feedEndsAtClose;
  }
  if (!feed) return;
  if (endsWell) {
    feed->End();
  } else {
    feed->Fail();
  }
}

}  // namespace Corvane::detail
