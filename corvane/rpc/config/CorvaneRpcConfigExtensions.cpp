#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>

#include <corvane/core/Exceptions.h>
#include <corvane/rpc/invoke/DefaultSerializationSelector.h>

// The default token is a build setting, so that every client and service of one build agree on
// it and no token is spelled out in the sources.
#ifndef CORVANE_DEFAULT_VERIFY_TOKEN
#error "CORVANE_DEFAULT_VERIFY_TOKEN must be defined by the build"
#endif

namespace Corvane {

namespace {

constexpr const char* kHeartbeatNotHere = "心跳频率不在配置中设置，请在心跳插件上设置。";

template <class T>
using Key = DependencyProperty<T>;
using Keys = CorvaneRpcConfigExtensions;

}  // namespace

const DependencyProperty<std::optional<std::string>>& Keys::DefaultIdProperty() {
  static const auto& key = Key<std::optional<std::string>>::Register<Keys>("DefaultId", std::nullopt);
  return key;
}
const DependencyProperty<std::optional<Metadata>>& Keys::MetadataProperty() {
  static const auto& key = Key<std::optional<Metadata>>::Register<Keys>("Metadata", std::nullopt);
  return key;
}
const DependencyProperty<std::shared_ptr<SerializationSelector>>& Keys::SerializationSelectorProperty() {
  static const auto& key = Key<std::shared_ptr<SerializationSelector>>::Register<Keys>(
      "SerializationSelector", std::make_shared<DefaultSerializationSelector>());
  return key;
}
const DependencyProperty<std::chrono::milliseconds>& Keys::VerifyTimeoutProperty() {
  static const auto& key =
      Key<std::chrono::milliseconds>::Register<Keys>("VerifyTimeout", kDefaultVerifyTimeout);
  return key;
}
const DependencyProperty<std::string>& Keys::VerifyTokenProperty() {
  static const auto& key = Key<std::string>::Register<Keys>("VerifyToken", CORVANE_DEFAULT_VERIFY_TOKEN);
  return key;
}
const DependencyProperty<std::string>& Keys::RootPathProperty() {
  static const auto& key = Key<std::string>::Register<Keys>("RootPath", "");
  return key;
}

CorvaneConfig& SetDefaultId(CorvaneConfig& config, std::string value) {
  config.SetValue(Keys::DefaultIdProperty(), std::optional<std::string>(std::move(value)));
  return config;
}
CorvaneConfig& SetMetadata(CorvaneConfig& config, Metadata value) {
  config.SetValue(Keys::MetadataProperty(), std::optional<Metadata>(std::move(value)));
  return config;
}
CorvaneConfig& SetSerializationSelector(CorvaneConfig& config, std::shared_ptr<SerializationSelector> value) {
  if (!value) throw ArgumentNullException("value");
  config.SetValue(Keys::SerializationSelectorProperty(), std::move(value));
  return config;
}
CorvaneConfig& SetVerifyTimeout(CorvaneConfig& config, std::chrono::milliseconds value) {
  config.SetValue(Keys::VerifyTimeoutProperty(), value);
  return config;
}
CorvaneConfig& SetVerifyToken(CorvaneConfig& config, std::string value) {
  config.SetValue(Keys::VerifyTokenProperty(), std::move(value));
  return config;
}
CorvaneConfig& SetRootPath(CorvaneConfig& config, std::string value) {
  config.SetValue(Keys::RootPathProperty(), std::move(value));
  return config;
}

bool VerifyTokenMatches(const std::optional<std::string>& presented, std::string_view required) {
  const std::string_view given = presented ? std::string_view(*presented) : std::string_view();
  if (given.size() != required.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < given.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ required[i]);
  }
  return difference == 0;
}

namespace detail {

void ThrowHeartbeatFrequencyNotHere() {
  throw NotImplementedException(kHeartbeatNotHere);
}

}  // namespace detail

}  // namespace Corvane
