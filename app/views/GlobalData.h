#pragma once

#include <memory>
#include <string>

#include <corvane/rpc/tcp/TcpCorvaneRpcClient.h>

namespace Castwell {

/// The app's one shared state for the chosen player. Owned by the shell and handed to the views
/// that need it; used on the UI thread only. The client is shared with the calls in flight, which
/// hold their own copy, so releasing it here closes it without freeing it under them.
struct GlobalData {
  std::string hostName;
  std::string address;
  std::string password;
  std::shared_ptr<Corvane::TcpCorvaneRpcClient> rpcClient;
};

}  // namespace Castwell
