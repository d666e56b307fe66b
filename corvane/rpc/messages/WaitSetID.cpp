#include <corvane/rpc/messages/WaitSetID.h>

#include <corvane/rpc/messages/WaitResultMembers.h>

namespace Corvane {

void WaitSetID::Describe(TypeBuilder<WaitSetID>& type) {
  type.Name("WaitSetID").Namespace("Corvane.Rpc");
  type.Field("OldID", &WaitSetID::OldID);
  type.Field("NewID", &WaitSetID::NewID);
  DescribeWaitResultMembers(type);
}

}  // namespace Corvane
