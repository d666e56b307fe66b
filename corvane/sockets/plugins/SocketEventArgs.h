#pragma once
// The event data of the socket components. Like every CorvaneEventArgs, an object lives only while
// its event is raised: the block, request and bytes it points to are borrowed, and a handler that
// continues later (an Async twin's task, a posted job) copies what it keeps. Read-write members are
// public fields; what the raiser fixes is read through accessors.

#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/core/plugins/CorvaneEventArgs.h>
#include <corvane/sockets/ServerState.h>
#include <corvane/sockets/config/IPEndPoint.h>
#include <corvane/sockets/interfaces/IRequestInfo.h>
#include <corvane/sockets/interfaces/ISocketHandle.h>

namespace Corvane {

class ByteBlock;

/// A block of bytes: a received buffer before the adapter ("OnReceivingData").
struct ByteBlockEventArgs : CorvaneEventArgs {
  explicit ByteBlockEventArgs(Corvane::ByteBlock* byteBlock) : ByteBlock(byteBlock) {}

  /// May be null.
  Corvane::ByteBlock* ByteBlock;
};

/// One message cut by the adapter: a block, a request object, or both ("OnReceivedData").
class ReceivedDataEventArgs : public ByteBlockEventArgs {
 public:
  ReceivedDataEventArgs(Corvane::ByteBlock* byteBlock, IRequestInfo* requestInfo)
      : ByteBlockEventArgs(byteBlock), m_requestInfo(requestInfo) {}

  /// May be null.
  IRequestInfo* RequestInfo() const { return m_requestInfo; }

 private:
  IRequestInfo* m_requestInfo;
};

/// One message received by a UDP session, with its sender.
class UdpReceivedDataEventArgs : public ReceivedDataEventArgs {
 public:
  UdpReceivedDataEventArgs(IPEndPoint endPoint, Corvane::ByteBlock* byteBlock, IRequestInfo* requestInfo)
      : ReceivedDataEventArgs(byteBlock, requestInfo), m_endPoint(std::move(endPoint)) {}

  const IPEndPoint& EndPoint() const { return m_endPoint; }

 private:
  IPEndPoint m_endPoint;
};

struct BytesEventArgs : CorvaneEventArgs {
  explicit BytesEventArgs(std::vector<uint8_t> data) : ReceivedDataBytes(std::move(data)) {}

  std::vector<uint8_t> ReceivedDataBytes;
};

/// The configuration a component is loading ("OnLoadingConfig", "OnLoadedConfig").
class ConfigEventArgs : public CorvaneEventArgs {
 public:
  explicit ConfigEventArgs(std::shared_ptr<CorvaneConfig> config) : m_config(std::move(config)) {}

  const std::shared_ptr<CorvaneConfig>& Config() const { return m_config; }

 private:
  std::shared_ptr<CorvaneConfig> m_config;
};

/// An operation that handlers may refuse by clearing IsPermitOperation (allowed at creation).
struct OperationEventArgs : CorvaneEventArgs {
  OperationEventArgs() { IsPermitOperation = true; }

  /// For an accepted connection: the proposed ID, which a handler may change.
  std::string ID;
};

/// A client about to connect its socket.
class ConnectingEventArgs : public OperationEventArgs {
 public:
  explicit ConnectingEventArgs(std::shared_ptr<ISocketHandle> socket) : m_socket(std::move(socket)) {}

  const std::shared_ptr<ISocketHandle>& Socket() const { return m_socket; }

 private:
  std::shared_ptr<ISocketHandle> m_socket;
};

struct ClientConnectingEventArgs : OperationEventArgs {};

struct MsgEventArgs : CorvaneEventArgs {
  MsgEventArgs() = default;
  explicit MsgEventArgs(std::string message) : Message(std::move(message)) {}

  std::string Message;
};

/// Why a connection ends. Manual is true when this side closed it, false when the peer or an error
/// ended it.
struct DisconnectEventArgs : MsgEventArgs {
  DisconnectEventArgs(bool manual, std::string message) : MsgEventArgs(std::move(message)), Manual(manual) {}

  bool Manual;
};

struct ClientDisconnectedEventArgs : MsgEventArgs {};

/// A service or session changing state. With a failure, Message starts as its message.
class ServiceStateEventArgs : public MsgEventArgs {
 public:
  ServiceStateEventArgs(Corvane::ServerState serverState, std::exception_ptr exception)
      // The failure is stored for the handlers, not thrown.
      : m_serverState(serverState),
        m_exception(std::move(exception)) {  // NOLINT(bugprone-throw-keyword-missing)
    if (m_exception) Message = ExceptionMessage(m_exception);
  }

  Corvane::ServerState ServerState() const { return m_serverState; }
  /// Null unless the change comes from a failure.
  const std::exception_ptr& Exception() const { return m_exception; }

 private:
  Corvane::ServerState m_serverState;
  std::exception_ptr m_exception;
};

struct IDChangedEventArgs : CorvaneEventArgs {
  IDChangedEventArgs(std::string oldID, std::string newID)
      : OldID(std::move(oldID)), NewID(std::move(newID)) {}

  std::string OldID;
  std::string NewID;
};

/// One raw send ("OnSendingData"); clearing IsPermitOperation (allowed at creation) drops it
/// without an error.
class SendingEventArgs : public CorvaneEventArgs {
 public:
  explicit SendingEventArgs(std::span<const uint8_t> buffer) : m_buffer(buffer) { IsPermitOperation = true; }

  /// The bytes about to be sent, borrowed from the sender.
  std::span<const uint8_t> Buffer() const { return m_buffer; }

 private:
  std::span<const uint8_t> m_buffer;
};

struct ClientOperationEventArgs : CorvaneEventArgs {};

}  // namespace Corvane
