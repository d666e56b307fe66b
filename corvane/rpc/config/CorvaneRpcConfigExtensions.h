#pragma once
// The CorvaneRpc keys of a configuration, their setters and defaults. Every CorvaneRpc transport
// reads them when it sets up its actor; the method registry's key is in RpcConfigExtensions.h.
//
//   auto config = std::make_shared<CorvaneConfig>();
//   SetRemoteIPHost(*config, "127.0.0.1:9100");
//   SetVerifyToken(SetDefaultId(*config, "remote-1"), password);
//
// A key never set reads back its default; the shared defaults (the token and the serialization
// selector) are made once for the process and are safe to use from any thread. Build a
// configuration on one thread, then share it.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <corvane/buffers/packages/Metadata.h>
#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/core/config/DependencyProperty.h>
#include <corvane/rpc/invoke/SerializationSelector.h>

namespace Corvane {

/// What an accepted connection is given to complete its handshake unless configured otherwise.
inline constexpr std::chrono::milliseconds kDefaultVerifyTimeout{3000};

/// The keys, each registered under its name with CorvaneRpcConfigExtensions as owner.
class CorvaneRpcConfigExtensions {
 public:
  /// None: a client asks for no particular ID in its handshake and takes the one it is given.
  static const DependencyProperty<std::optional<std::string>>& DefaultIdProperty();
  /// None: the handshake carries no metadata.
  static const DependencyProperty<std::optional<Corvane::Metadata>>& MetadataProperty();
  /// One DefaultSerializationSelector, shared by every configuration that sets none.
  static const DependencyProperty<std::shared_ptr<Corvane::SerializationSelector>>&
  SerializationSelectorProperty();
  /// 3000 ms: how long a service keeps an accepted connection that has not completed its
  /// handshake.
  static const DependencyProperty<std::chrono::milliseconds>& VerifyTimeoutProperty();
  /// The build's default token (the CMake setting CORVANE_DEFAULT_VERIFY_TOKEN), the same for
  /// every client and service built with it, so that two ends that both keep it admit each other.
  static const DependencyProperty<std::string>& VerifyTokenProperty();
  /// Empty: relative file paths are taken as they are.
  static const DependencyProperty<std::string>& RootPathProperty();
};

/// The ID a client asks for in its handshake.
CorvaneConfig& SetDefaultId(CorvaneConfig& config, std::string value);
/// The metadata a client sends in its handshake.
CorvaneConfig& SetMetadata(CorvaneConfig& config, Corvane::Metadata value);
/// ArgumentNullException ("value") for null.
CorvaneConfig& SetSerializationSelector(CorvaneConfig& config, std::shared_ptr<SerializationSelector> value);
CorvaneConfig& SetVerifyTimeout(CorvaneConfig& config, std::chrono::milliseconds value);
/// The token a client presents and a service requires. It travels in the clear unless the
/// connection uses TLS, and an empty token reads back as an absent one at the peer. The framework
/// never writes a token to a log or into an error text.
CorvaneConfig& SetVerifyToken(CorvaneConfig& config, std::string value);
CorvaneConfig& SetRootPath(CorvaneConfig& config, std::string value);

/// Whether a handshake's token is the one a service requires. The wire cannot tell an empty
/// token from an absent one, so an absent token equals the empty one (and two absent tokens are
/// equal). The time taken does not depend on where the texts differ.
bool VerifyTokenMatches(const std::optional<std::string>& presented, std::string_view required);

namespace detail {
[[noreturn]] void ThrowHeartbeatFrequencyNotHere();
}  // namespace detail

/// Not available on the configuration: always NotImplementedException, and nothing is stored. Set
/// the heartbeat on its plugin.
template <class T>
[[noreturn]] CorvaneConfig& SetHeartbeatFrequency(CorvaneConfig& /*config*/, const T& /*value*/) {
  detail::ThrowHeartbeatFrequencyNotHere();
}

}  // namespace Corvane
