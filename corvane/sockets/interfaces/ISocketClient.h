#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <corvane/sockets/interfaces/IClientSender.h>
#include <corvane/sockets/interfaces/IIDSender.h>
#include <corvane/sockets/interfaces/ITcpClientBase.h>

namespace Corvane {

class ITcpService;

/// A service's accepted connection, named in its service's table by its ID.
class ISocketClient : public virtual ITcpClientBase, public virtual IClientSender, public virtual IIDSender {
 public:
  using IClientSender::Send;
  using IClientSender::SendAsync;
  using IIDSender::Send;
  using IIDSender::SendAsync;

  /// Empty until the service registers the connection.
  // ID and the base's IP are two properties whose names differ by one letter; nothing is missed.
  virtual std::string ID() const = 0;  // NOLINT(bugprone-virtual-near-miss)
  /// Renames the connection in its service's table. ArgumentException for an empty ID,
  /// ClientNotFindException when the connection is not registered (any more), CorvaneException
  /// "ID重复" when another connection holds `newId`; the old ID then stays.
  virtual void ResetID(const std::string& newId) = 0;
  /// Null once the service is gone.
  virtual std::shared_ptr<ITcpService> Service() const = 0;
  /// The local end of the connection.
  virtual std::string ServiceIP() const = 0;
  virtual int32_t ServicePort() const = 0;
};

}  // namespace Corvane
