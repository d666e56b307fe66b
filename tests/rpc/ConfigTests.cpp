#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/rpc/CorvaneRpcExtensions.h>
#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/rpc/invoke/DefaultSerializationSelector.h>
#include <corvane/sockets/adapters/FixedHeaderPackageAdapter.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;
using Keys = CorvaneRpcConfigExtensions;

template <class T>
void ExpectKey(const DependencyProperty<T>& key, const std::string& name) {
  EXPECT_EQ(key.Name(), name);
  EXPECT_EQ(key.Owner(), std::type_index(typeid(CorvaneRpcConfigExtensions)));
}

TEST(CorvaneRpcConfigKeys, HaveTheirNamesAndDefaults) {
  CorvaneConfig config;
  ExpectKey(Keys::DefaultIdProperty(), "DefaultId");
  EXPECT_EQ(config.GetValue(Keys::DefaultIdProperty()), std::nullopt);
  ExpectKey(Keys::MetadataProperty(), "Metadata");
  EXPECT_FALSE(config.GetValue(Keys::MetadataProperty()).has_value());
  ExpectKey(Keys::SerializationSelectorProperty(), "SerializationSelector");
  ExpectKey(Keys::VerifyTimeoutProperty(), "VerifyTimeout");
  EXPECT_EQ(config.GetValue(Keys::VerifyTimeoutProperty()), 3000ms);
  ExpectKey(Keys::VerifyTokenProperty(), "VerifyToken");
  ExpectKey(Keys::RootPathProperty(), "RootPath");
  EXPECT_EQ(config.GetValue(Keys::RootPathProperty()), "");
}

TEST(CorvaneRpcConfigKeys, SharedDefaultsAreOneObjectForEveryConfiguration) {
  CorvaneConfig first;
  CorvaneConfig second;
  auto selector = first.GetValue(Keys::SerializationSelectorProperty());
  EXPECT_NE(dynamic_cast<DefaultSerializationSelector*>(selector.get()), nullptr);
  EXPECT_EQ(second.GetValue(Keys::SerializationSelectorProperty()), selector);

  // The default token is the build's setting, the same for a client and a service that keep it.
  EXPECT_EQ(first.GetValue(Keys::VerifyTokenProperty()), CORVANE_EXPECTED_VERIFY_TOKEN);
  EXPECT_EQ(second.GetValue(Keys::VerifyTokenProperty()), first.GetValue(Keys::VerifyTokenProperty()));
}

TEST(CorvaneRpcConfigSetters, StoreTheirValuesOnTheirConfigurationOnlyAndChain) {
  CorvaneConfig config;
  CorvaneConfig untouched;
  Metadata metadata;
  metadata.Add("model", "X1");
  auto selector = std::make_shared<DefaultSerializationSelector>();

  CorvaneConfig& chained = SetRootPath(
      SetVerifyToken(SetVerifyTimeout(SetSerializationSelector(
                                          SetMetadata(SetDefaultId(config, "remote-1"), metadata), selector),
                                      500ms),
                     "secret"),
      "/srv/files");
  EXPECT_EQ(&chained, &config);

  EXPECT_EQ(config.GetValue(Keys::DefaultIdProperty()), std::optional<std::string>("remote-1"));
  ASSERT_TRUE(config.GetValue(Keys::MetadataProperty()).has_value());
  EXPECT_EQ(config.GetValue(Keys::MetadataProperty())->Get("MODEL"), std::optional<std::string>("X1"));
  EXPECT_EQ(config.GetValue(Keys::SerializationSelectorProperty()), selector);
  EXPECT_EQ(config.GetValue(Keys::VerifyTimeoutProperty()), 500ms);
  EXPECT_EQ(config.GetValue(Keys::VerifyTokenProperty()), "secret");
  EXPECT_EQ(config.GetValue(Keys::RootPathProperty()), "/srv/files");

  EXPECT_FALSE(untouched.HasValue(Keys::DefaultIdProperty()));
  EXPECT_EQ(untouched.GetValue(Keys::VerifyTokenProperty()), CORVANE_EXPECTED_VERIFY_TOKEN);

  // An empty ID is a value, unlike an absent one.
  SetDefaultId(config, "");
  EXPECT_EQ(config.GetValue(Keys::DefaultIdProperty()), std::optional<std::string>(""));
}

TEST(CorvaneRpcConfigSetters, RefuseANullSelectorAndNeverStoreAHeartbeat) {
  CorvaneConfig config;
  EXPECT_THROW(SetSerializationSelector(config, nullptr), ArgumentNullException);
  EXPECT_FALSE(config.HasValue(Keys::SerializationSelectorProperty()));

  EXPECT_THROW(SetHeartbeatFrequency(config, 1000), NotImplementedException);
  EXPECT_THROW(SetHeartbeatFrequency(config, std::string("1s")), NotImplementedException);
}

TEST(CorvaneRpcVerifyToken, MatchesOnlyTheSameTextAndTakesAnAbsentTokenAsEmpty) {
  struct Case {
    std::optional<std::string> Presented;
    std::string Required;
    bool Matches;
  };
  const std::vector<Case> cases = {
      {"pass", "pass", true},   {"pass", "Pass", false}, {"pass", "pass ", false},
      {"pas", "pass", false},   {"", "pass", false},     {std::nullopt, "pass", false},
      {std::nullopt, "", true}, {"", "", true},          {"pass", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VerifyTokenMatches(c.Presented, c.Required), c.Matches)
        << (c.Presented ? *c.Presented : "(absent)") << " against " << c.Required;
  }
}

TEST(CorvaneRpcStatus, MapsEachChannelStatusToItsResultCode) {
  struct Case {
    ChannelStatus Status;
    ResultCode Code;
  };
  const std::vector<Case> cases = {
      {ChannelStatus::Default, ResultCode::Default},
      {ChannelStatus::Moving, ResultCode::Error},
      {ChannelStatus::Overtime, ResultCode::Overtime},
      {ChannelStatus::HoldOn, ResultCode::Error},
      {ChannelStatus::Cancel, ResultCode::Canceled},
      {ChannelStatus::Completed, ResultCode::Success},
      {ChannelStatus::Disposed, ResultCode::Error},
      {static_cast<ChannelStatus>(7), ResultCode::Error},
      {static_cast<ChannelStatus>(255), ResultCode::Error},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToResultCode(c.Status), c.Code) << "status " << static_cast<int>(c.Status);
  }
}

// A frame of six bytes whose body stops halfway, then a pause longer than the cache time-out,
// then the rest of the body: how many messages come out.
std::vector<std::vector<uint8_t>> CutAfterAPause(DataHandlingAdapter& adapter) {
  std::vector<std::vector<uint8_t>> messages;
  adapter.SetReceivedCallBack([&](ByteBlock* block, IRequestInfo* /*request*/) {
    messages.emplace_back(block->Buffer(), block->Buffer() + block->Len());
  });
  std::vector<uint8_t> head = {6, 0, 0, 0, 1, 2, 3};
  std::vector<uint8_t> tail = {4, 5, 6};
  ByteBlock first(head);
  adapter.ReceivedInput(first);
  adapter.SetLastCacheTime(DataHandlingAdapter::Clock::now() - 10s);
  ByteBlock rest(tail);
  adapter.ReceivedInput(rest);
  return messages;
}

TEST(CorvaneRpcAdapter, KeepsAPartialFrameAcrossAPauseUnlessTheConfigurationSaysOtherwise) {
  const std::vector<std::vector<uint8_t>> whole = {{1, 2, 3, 4, 5, 6}};

  auto unconfigured = NewCorvaneRpcAdapter(nullptr);
  EXPECT_EQ(unconfigured->FixedHeaderType(), FixedHeaderType::Int);
  EXPECT_EQ(CutAfterAPause(*unconfigured), whole);

  CorvaneConfig plain;
  EXPECT_EQ(CutAfterAPause(*NewCorvaneRpcAdapter(&plain)), whole);

  CorvaneConfig off;
  SetCacheTimeoutEnable(off, false);
  EXPECT_EQ(CutAfterAPause(*NewCorvaneRpcAdapter(&off)), whole);

  CorvaneConfig on;
  SetCacheTimeoutEnable(on, true);
  EXPECT_TRUE(CutAfterAPause(*NewCorvaneRpcAdapter(&on)).empty());

  // Other fixed-header adapters keep dropping a stale partial frame.
  FixedHeaderPackageAdapter other;
  EXPECT_TRUE(CutAfterAPause(other).empty());
}

}  // namespace
}  // namespace Corvane::Testing
