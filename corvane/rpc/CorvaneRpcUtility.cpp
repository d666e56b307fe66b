#include <corvane/rpc/CorvaneRpcUtility.h>

namespace Corvane {

const Protocol& CorvaneRpcUtility::CorvaneRpcProtocol() {
  static const Protocol protocol(CorvaneRpc);
  return protocol;
}

}  // namespace Corvane
