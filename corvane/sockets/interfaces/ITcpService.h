#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <corvane/sockets/interfaces/IService.h>
#include <corvane/sockets/tcp/NetworkMonitor.h>
#include <corvane/sockets/tcp/SocketClientCollection.h>

namespace Corvane {

/// A TCP service: listeners, and the table of its accepted connections by ID. Safe to use from
/// any thread.
class ITcpService : public virtual IService {
 public:
  /// The number of registered connections.
  virtual size_t Count() const = 0;
  /// The ID proposed for the next connection: the configuration's "GetDefaultNewID", else the
  /// next number ("1", "2", ... over the service's life).
  virtual std::string GetDefaultNewID() = 0;
  /// Connections held at once, those still in their set-up included; more are refused.
  virtual int32_t MaxCount() const = 0;
  /// The listening endpoints; empty while not listening.
  virtual std::vector<NetworkMonitor> Monitors() const = 0;
  virtual SocketClientCollection& SocketClients() = 0;
  /// True when the configuration holds a TLS option.
  virtual bool UseSsl() const = 0;

  /// Disposes every registered connection.
  virtual void Clear() = 0;
  /// The registered IDs now.
  virtual std::vector<std::string> GetIDs() const = 0;
  /// Renames a connection through its own ResetID. ArgumentException for an empty ID,
  /// ClientNotFindException when `oldID` is not registered; equal IDs change nothing.
  virtual void ResetID(const std::string& oldID, const std::string& newID) = 0;
  virtual bool SocketClientExist(const std::string& id) const = 0;
};

}  // namespace Corvane
