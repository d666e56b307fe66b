#include "views/FilePush.h"

#include <corvane/rpc/tcp/TcpCorvaneRpcClient.h>
#include <corvane/rpc/transfer/FileOperator.h>

namespace Castwell {

FilePush ChannelFilePush() {
  // The push keeps its result in the operator, and its progress there while the file travels.
  return [](Corvane::TcpCorvaneRpcClient& client, const std::shared_ptr<Corvane::FileOperator>& file) {
    client.PushFile(file);
  };
}

}  // namespace Castwell
