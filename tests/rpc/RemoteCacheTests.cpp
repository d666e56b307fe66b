#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <corvane/core/Exceptions.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/actor/SendRecord.h>
#include <corvane/rpc/cache/MessageQueuePlugin.h>
#include <corvane/rpc/cache/RemoteCacheClientExtensions.h>
#include <corvane/rpc/cache/RemoteCachePackages.h>
#include <corvane/rpc/cache/RemoteCachePlugin.h>

#include "TcpRpcFixture.h"
#include "WireBytes.h"

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;
using namespace Wire;
using Bytes = std::vector<uint8_t>;

// A service whose clients may use its cache, and clients that carry the plugin too.
struct CacheHost {
  explicit CacheHost(bool serviceHasPlugin = true)
      : Service([&](CorvaneConfig& config) {
          config.UsePlugin();
          if (serviceHasPlugin) Served = UseRemoteCache(*config.PluginsManager());
        }) {}

  std::shared_ptr<TcpCorvaneRpcClient> Connected() {
    return Service.Connected([](CorvaneConfig& config) {
      config.UsePlugin();
      UseRemoteCache(*config.PluginsManager());
    });
  }

  std::shared_ptr<RemoteCachePlugin> Served;
  RpcServiceHost<> Service;
};

// A cache that fails on every request, as a broken store behind the service would.
class BrokenCache : public RemoteCachePlugin::Cache {
 public:
  bool AddCache(Entry) override { throw std::runtime_error("缓存坏了"); }
  Task<bool> AddCacheAsync(Entry) override { throw std::runtime_error("缓存坏了"); }
  bool SetCache(Entry) override { throw std::runtime_error("缓存坏了"); }
  Task<bool> SetCacheAsync(Entry) override { throw std::runtime_error("缓存坏了"); }
  Entry GetCache(const std::string&) override { throw std::runtime_error("缓存坏了"); }
  Task<Entry> GetCacheAsync(std::string) override { throw std::runtime_error("缓存坏了"); }
  bool ContainsCache(const std::string&) override { throw std::runtime_error("缓存坏了"); }
  Task<bool> ContainsCacheAsync(std::string) override { throw std::runtime_error("缓存坏了"); }
  bool RemoveCache(const std::string&) override { throw std::runtime_error("缓存坏了"); }
  Task<bool> RemoveCacheAsync(std::string) override { throw std::runtime_error("缓存坏了"); }
  void ClearCache() override { throw std::runtime_error("缓存坏了"); }
  Task<void> ClearCacheAsync() override { throw std::runtime_error("缓存坏了"); }
};

template <class F>
std::string FailureOf(F&& request) {
  try {
    request();
  } catch (const CorvaneException& e) {
    return e.what();
  }
  return "no failure";
}

TEST(RemoteCache, StoresReadsAndRemovesValuesInThePeersCache) {
  CacheHost host;
  auto client = host.Connected();
  auto cache = GetRemoteCacheClient(*client);
  ASSERT_TRUE(cache);

  // Typed values travel as JSON in UTF-8, byte arrays unchanged.
  EXPECT_TRUE(cache->Set("greeting", std::string("你好")));
  EXPECT_EQ(cache->Get<std::string>("greeting"), "你好");
  EXPECT_EQ(host.Served->GetCache()->GetCache("greeting")->Value(), RemoteCacheValue(Raw("\"你好\"")));
  const Bytes raw{0, 1, 2, 255};
  EXPECT_TRUE(cache->Set("raw", raw));
  EXPECT_EQ(cache->Get<Bytes>("raw"), raw);
  EXPECT_EQ(host.Served->GetCache()->GetCache("raw")->Value(), RemoteCacheValue(raw));

  // Add leaves a present key alone.
  EXPECT_FALSE(cache->Add("greeting", std::string("hello")));
  EXPECT_EQ(cache->Get<std::string>("greeting"), "你好");
  EXPECT_TRUE(cache->Add("count", 7));
  EXPECT_EQ(cache->Get<int32_t>("count"), 7);

  // An absent key is no entry, and TryGet says so.
  std::string text = "left over";
  EXPECT_FALSE(cache->TryGet("nothing", text));
  EXPECT_EQ(text, "");
  EXPECT_EQ(cache->GetCache("nothing"), nullptr);
  EXPECT_FALSE(cache->ContainsCache("nothing"));
  EXPECT_FALSE(cache->RemoveCache("nothing"));

  // Present, but stored without bytes: an entry whose value is the type's default.
  EXPECT_TRUE(cache->SetCache(std::make_shared<RemoteCacheEntry>("empty", std::nullopt)));
  EXPECT_TRUE(cache->TryGet("empty", text));
  EXPECT_EQ(text, "");
  ASSERT_NE(cache->GetCache("empty"), nullptr);
  EXPECT_EQ(cache->GetCache("empty")->Value(), std::nullopt);

  EXPECT_TRUE(cache->RemoveCache("raw"));
  EXPECT_FALSE(cache->ContainsCache("raw"));
  EXPECT_TRUE(cache->ContainsCacheAsync("greeting").Get());
  cache->ClearCacheAsync().Get();
  EXPECT_FALSE(cache->ContainsCache("greeting"));
}

TEST(RemoteCache, EntriesExpireAfterTheirDurationHoweverLongItIs) {
  CacheHost host;
  auto client = host.Connected();
  auto cache = GetRemoteCacheClient(*client);
  EXPECT_TRUE(cache->Set("brief", std::string("soon gone"), 1));
  // A lifetime that no finer unit of time could hold.
  auto lasting = std::make_shared<RemoteCacheEntry>("lasting", Raw("x"));
  lasting->SetDuration(TimeSpan::max());
  EXPECT_TRUE(cache->SetCache(lasting));
  EXPECT_TRUE(cache->ContainsCache("brief"));

  std::this_thread::sleep_for(1200ms);
  std::string text;
  EXPECT_FALSE(cache->TryGet("brief", text));
  EXPECT_FALSE(cache->ContainsCache("brief"));
  EXPECT_EQ(cache->Get<Bytes>("lasting"), Raw("x"));
}

TEST(RemoteCache, AServiceFailureReachesTheCallerWithItsText) {
  CacheHost host;
  auto client = host.Connected();
  auto cache = GetRemoteCacheClient(*client);
  host.Served->SetCache(std::make_shared<BrokenCache>());
  EXPECT_EQ(FailureOf([&] { cache->GetCache("key"); }), "缓存坏了");
  EXPECT_EQ(FailureOf([&] { cache->Set("key", 1); }), "缓存坏了");
  EXPECT_EQ(FailureOf([&] { cache->ContainsCache("key"); }), "缓存坏了");
  EXPECT_EQ(FailureOf([&] { cache->RemoveCache("key"); }), "缓存坏了");
  EXPECT_EQ(FailureOf([&] { cache->ClearCache(); }), "缓存坏了");
}

TEST(RemoteCache, AnEmptyKeyFailsBeforeAnythingIsSent) {
  CacheHost host;
  auto client = host.Connected();
  auto cache = GetRemoteCacheClient(*client);
  EXPECT_EQ(FailureOf([&] { cache->GetCache(""); }), "“key”不能为 null 或空。");
  EXPECT_EQ(FailureOf([&] { cache->RemoveCache(""); }), "“key”不能为 null 或空。");
  EXPECT_EQ(FailureOf([&] { cache->Set("", 1); }), "“Key”不能为 null 或空。");
  EXPECT_FALSE(host.Served->GetCache()->ContainsCache(""));
}

TEST(RemoteCache, WithoutThePluginOnTheServiceRequestsTimeOut) {
  CacheHost host(false);
  auto client = host.Connected();
  auto cache = GetRemoteCacheClient(*client);
  ASSERT_TRUE(cache);
  cache->SetTimeout(300ms);
  try {
    cache->GetCache("key");
    ADD_FAILURE() << "an unanswered request returned";
  } catch (const TimeoutException& e) {
    EXPECT_EQ(std::string(e.what()), "操作超时");
  }
  // Without the plugin on this side there is no cache client at all.
  auto plain = host.Service.Connected();
  EXPECT_EQ(GetRemoteCacheClient(*plain), nullptr);
}

// A request that the client never writes: sent through the actor's waits, as a peer may.
std::optional<RemoteCacheResponseWaitPackage> Ask(TcpCorvaneRpcClient& client,
                                                  std::shared_ptr<RemoteCacheRequestWaitPackage> request) {
  auto actor = client.RpcActor();
  ReplyWaits::Pending pending =
      actor->Waits().Expect(request, {.ResponseProtocol = CorvaneRpcUtility::P_1600_RemoteCache_Response});
  SendRecord(*actor, CorvaneRpcUtility::P_600_RemoteCache_Request, *request);
  if (pending.Wait(500ms) != WaitDataStatus::SetRunning) return std::nullopt;
  return *pending.Reply<RemoteCacheResponseWaitPackage>();
}

TEST(RemoteCache, TheServiceAnswersMalformedRequestsWithStatus2AndUnknownOnesNotAtAll) {
  CacheHost host;
  auto client = host.Connected();
  struct Case {
    const char* Name;
    std::optional<std::string> Key;
    uint8_t Type;
    std::optional<TimeSpan> Duration;
    std::optional<uint8_t> Status;  // none: no answer
  };
  const Case cases[] = {
      {"set without a duration", "key", 0, std::nullopt, kRemoteCacheFailed},
      {"set without a key", std::nullopt, 0, TimeSpan(10), kRemoteCacheFailed},
      {"get without a key", std::nullopt, 1, std::nullopt, kRemoteCacheFailed},
      {"get with an empty key", "", 1, std::nullopt, kRemoteCacheFailed},
      {"unknown type", "key", 9, std::nullopt, std::nullopt},
      {"well formed", "key", 0, TimeSpan(100'000'000), kRemoteCacheDone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto request = std::make_shared<RemoteCacheRequestWaitPackage>();
    request->SetKey(c.Key);
    request->SetPackageType(static_cast<RemoteCachePackageType>(c.Type));
    request->SetDuration(c.Duration);
    auto answer = Ask(*client, request);
    ASSERT_EQ(answer.has_value(), c.Status.has_value());
    if (!answer) continue;
    EXPECT_EQ(answer->Status(), *c.Status);
    EXPECT_EQ(answer->Message().has_value(), *c.Status == kRemoteCacheFailed);
  }
}

// The records byte by byte, spelled out by hand.
TEST(RemoteCacheWire, AHandWrittenPeerStoresAndReadsAValue) {
  CacheHost host;
  RawPeer peer(host.Service.Port());
  ASSERT_TRUE(peer.Connected());
  ASSERT_TRUE(peer.Write(FramedBody(Join({Bytes{0x00, 0x00}, Handshake("corv", "", 1, 0)}))));
  ASSERT_TRUE(peer.ReadFrame());

  const Bytes set = Join({Bytes{0xA8, 0xFD}, I64(7), Bytes{0}, NullStr(), Bytes{1}, I32(2), Bytes{0xAB, 0xCD},
                          Str("k"), Bytes{0}, Bytes{1}, I64(600'000'000)});
  ASSERT_TRUE(peer.Write(FramedBody(set)));
  auto stored = peer.ReadFrame();
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, Join({Bytes{0xC0, 0xF9}, I64(7), Bytes{1}, NullStr(), Bytes{0}}));

  const Bytes get =
      Join({Bytes{0xA8, 0xFD}, I64(8), Bytes{0}, NullStr(), Bytes{0}, Str("k"), Bytes{1}, Bytes{0}});
  ASSERT_TRUE(peer.Write(FramedBody(get)));
  auto found = peer.ReadFrame();
  ASSERT_TRUE(found);
  EXPECT_EQ(*found,
            Join({Bytes{0xC0, 0xF9}, I64(8), Bytes{1}, NullStr(), Bytes{1}, I32(2), Bytes{0xAB, 0xCD}}));

  const Bytes absent =
      Join({Bytes{0xA8, 0xFD}, I64(9), Bytes{0}, NullStr(), Bytes{0}, Str("q"), Bytes{2}, Bytes{0}});
  ASSERT_TRUE(peer.Write(FramedBody(absent)));
  auto none = peer.ReadFrame();
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, Join({Bytes{0xC0, 0xF9}, I64(9), Bytes{255}, NullStr(), Bytes{0}}));
}

TEST(MessageQueue, EachHandshakeAttachesAQueueClientAndNothingMore) {
  RpcServiceHost<> host;
  auto client = host.NewClient([](CorvaneConfig& config) {
    config.UsePlugin();
    config.PluginsManager()->Add(std::make_shared<MessageQueuePlugin>());
  });
  EXPECT_EQ(GetMessageQueueClient(*client), nullptr);
  client->Connect(kConnectTimeout);
  auto queue = GetMessageQueueClient(*client);
  ASSERT_NE(queue, nullptr);
  EXPECT_NE(queue->Converter(), nullptr);
}

TEST(RemoteCache, DisposingThePluginDropsItsCache) {
  RemoteCachePlugin plugin;
  ASSERT_NE(plugin.GetCache(), nullptr);
  plugin.Dispose();
  EXPECT_EQ(plugin.GetCache(), nullptr);
}

}  // namespace
}  // namespace Corvane::Testing
