#pragma once
// The interfaces of the CorvaneRpc TCP transports. They add no members; they join the TCP
// connection with the RPC operations of its actor.

#include <corvane/rpc/ICorvaneRpc.h>
#include <corvane/rpc/actor/IRpcActor.h>
#include <corvane/rpc/registry/IRpcParser.h>
#include <corvane/sockets/interfaces/ISocketClient.h>
#include <corvane/sockets/interfaces/ITcpClient.h>
#include <corvane/sockets/interfaces/ITcpClientBase.h>

namespace Corvane {

/// Either end of a CorvaneRpc TCP connection.
class ITcpRpcClientBase : public virtual ITcpClientBase,
                          public virtual IRpcActor,
                          public virtual ICorvaneRpc {};

/// The connecting end, which also offers methods to its peer.
class ITcpCorvaneRpcClient : public virtual ITcpRpcClientBase,
                             public virtual ITcpClient,
                             public virtual IRpcParser {};

/// A service's accepted connection.
class ITcpCorvaneRpcSocketClient : public virtual ITcpRpcClientBase, public virtual ISocketClient {};

}  // namespace Corvane
