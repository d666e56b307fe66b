#pragma once

#include <functional>
#include <memory>

namespace Corvane {
class FileOperator;
class TcpCorvaneRpcClient;
}  // namespace Corvane

namespace Castwell {

/// Pushes the operator's file to the player over the client and leaves the outcome in the
/// operator's Result; blocks until the push has ended.
using FilePush = std::function<void(Corvane::TcpCorvaneRpcClient& client,
                                    const std::shared_ptr<Corvane::FileOperator>& file)>;

/// The push the app uses: the file streamed over a channel, with its progress as it goes.
FilePush ChannelFilePush();

}  // namespace Castwell
