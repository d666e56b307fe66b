#include <gtest/gtest.h>

#include <corvane/rpc/CorvaneRpcUtility.h>

namespace Corvane {
namespace {

TEST(CorvaneRpcUtilityTest, ResponsesAreTheirRequestsLessAThousand) {
  using U = CorvaneRpcUtility;
  const std::pair<int16_t, int16_t> pairs[] = {
      {U::P_0_Handshake_Request, U::P_1000_Handshake_Response},
      {U::P_1_ResetID_Request, U::P_1001_ResetID_Response},
      {U::P_2_Ping_Request, U::P_1002_Ping_Response},
      {U::P_100_CreateChannel_Request, U::P_1100_CreateChannel_Response},
      {U::P_200_Invoke_Request, U::P_1200_Invoke_Response},
      {U::P_400_SendStreamToSocketClient_Request, U::P_1400_SendStreamToSocketClient_Response},
      {U::P_500_PullFile_Request, U::P_1500_PullFile_Response},
      {U::P_501_BeginPullFile_Request, U::P_1501_BeginPullFile_Response},
      {U::P_502_PushFile_Request, U::P_1502_PushFile_Response},
      {U::P_517_PullSmallFile_Request, U::P_1517_PullSmallFile_Response},
      {U::P_518_PushSmallFile_Request, U::P_1518_PushSmallFile_Response},
      {U::P_600_RemoteCache_Request, U::P_1600_RemoteCache_Response},
  };
  for (auto [request, response] : pairs) EXPECT_EQ(response, request - 1000) << request;
  EXPECT_EQ(U::CorvaneRpcProtocol().ToString(), "CORVANERPC");
}

}  // namespace
}  // namespace Corvane
