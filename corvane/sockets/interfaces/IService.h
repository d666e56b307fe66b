#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/sockets/ServerState.h>

namespace Corvane {

/// A component that is set up from a configuration, then started and stopped. Disposed is final.
class IService {
 public:
  virtual ~IService() = default;

  virtual Corvane::ServerState ServerState() const = 0;
  /// Null before Setup.
  virtual std::shared_ptr<CorvaneConfig> Config() const = 0;
  /// The configuration's "ServerName".
  virtual std::string ServerName() const = 0;

  /// Keeps the configuration and loads it; ArgumentNullException ("配置文件为空") for none.
  virtual IService& Setup(std::shared_ptr<CorvaneConfig> config) = 0;
  /// Setup with a new configuration that listens on every local IPv4 address at `port`.
  virtual IService& Setup(int32_t port) = 0;
  /// Failures reach the caller and leave the state Exception (Disposed stays Disposed).
  virtual IService& Start() = 0;
  virtual IService& Stop() = 0;
  /// Ends the service for good; may be called twice, from any thread.
  virtual void Dispose() = 0;
};

}  // namespace Corvane
