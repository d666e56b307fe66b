#pragma once
// The handler types of the socket components' own events. Components raise them through an Event
// (corvane/sockets/Event.h), synchronously and in subscription order; the client comes as a
// reference that is valid during the call.

#include <functional>

#include <corvane/sockets/config/IPEndPoint.h>
#include <corvane/sockets/plugins/SocketEventArgs.h>

namespace Corvane {

class ByteBlock;
class IRequestInfo;

template <class TClient>
using CorvaneEventHandler = std::function<void(TClient& client, CorvaneEventArgs& e)>;
template <class TClient>
using OperationEventHandler = std::function<void(TClient& client, OperationEventArgs& e)>;
template <class TClient>
using ConnectingEventHandler = std::function<void(TClient& client, ConnectingEventArgs& e)>;
template <class TClient>
using DisconnectEventHandler = std::function<void(TClient& client, DisconnectEventArgs& e)>;
template <class TClient>
using IDChangedEventHandler = std::function<void(TClient& client, IDChangedEventArgs& e)>;
template <class TClient>
using MessageEventHandler = std::function<void(TClient& client, MsgEventArgs& e)>;
template <class TClient>
using PluginReceivedEventHandler = std::function<void(TClient& client, ReceivedDataEventArgs& e)>;
/// The block or the request object may be null.
template <class TClient>
using ReceivedEventHandler =
    std::function<void(TClient& client, ByteBlock* byteBlock, IRequestInfo* requestInfo)>;
using UdpReceivedEventHandler =
    std::function<void(const IPEndPoint& endPoint, ByteBlock* byteBlock, IRequestInfo* requestInfo)>;

}  // namespace Corvane
