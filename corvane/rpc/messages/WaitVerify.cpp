#include <corvane/rpc/messages/WaitVerify.h>

#include <corvane/rpc/messages/WaitResultMembers.h>

namespace Corvane {

void WaitVerify::Describe(TypeBuilder<WaitVerify>& type) {
  type.Name("WaitVerify").Namespace("Corvane.Rpc");
  type.Field("Token", &WaitVerify::Token);
  type.Field("Handle", &WaitVerify::Handle);
  type.Field("Metadata", &WaitVerify::Metadata);
  type.Field("ID", &WaitVerify::ID);
  DescribeWaitResultMembers(type);
}

}  // namespace Corvane
