#include <corvane/rpc/transfer/WaitStream.h>

#include <corvane/rpc/messages/WaitResultMembers.h>

namespace Corvane {

void WaitStream::Describe(TypeBuilder<WaitStream>& type) {
  type.Name("WaitStream").Namespace("Corvane.Rpc");
  type.Field("Size", &WaitStream::Size);
  type.Field("StreamType", &WaitStream::StreamType);
  type.Field("Metadata", &WaitStream::Metadata);
  type.Field("ChannelID", &WaitStream::ChannelID);
  DescribeWaitResultMembers(type);
}

}  // namespace Corvane
