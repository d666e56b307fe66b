#pragma once
// The protocol numbers of CorvaneRpc. A message is a little-endian int16 protocol number followed
// by its payload, sent as one transport frame. A response number is its request number minus 1000.
// Numbers above 0 are free for applications and reach the connection's OnReceived; so does every
// number the engine does not dispatch (the remote cache's -600 and -1600 included).

#include <cstdint>

#include <corvane/sockets/config/Protocol.h>

namespace Corvane {

struct CorvaneRpcUtility {
  static constexpr int16_t P_0_Handshake_Request = 0;
  static constexpr int16_t P_1000_Handshake_Response = -1000;
  static constexpr int16_t P_1_ResetID_Request = -1;
  static constexpr int16_t P_1001_ResetID_Response = -1001;
  static constexpr int16_t P_2_Ping_Request = -2;
  static constexpr int16_t P_1002_Ping_Response = -1002;
  static constexpr int16_t P_100_CreateChannel_Request = -100;
  static constexpr int16_t P_1100_CreateChannel_Response = -1100;
  static constexpr int16_t P_101_ChannelPackage = -101;
  static constexpr int16_t P_200_Invoke_Request = -200;
  static constexpr int16_t P_1200_Invoke_Response = -1200;
  static constexpr int16_t P_204_CancelInvoke = -204;
  static constexpr int16_t P_400_SendStreamToSocketClient_Request = -400;
  static constexpr int16_t P_1400_SendStreamToSocketClient_Response = -1400;
  static constexpr int16_t P_401_SendStreamToClient = -401;
  static constexpr int16_t P_500_PullFile_Request = -500;
  static constexpr int16_t P_1500_PullFile_Response = -1500;
  static constexpr int16_t P_501_BeginPullFile_Request = -501;
  static constexpr int16_t P_1501_BeginPullFile_Response = -1501;
  static constexpr int16_t P_502_PushFile_Request = -502;
  static constexpr int16_t P_1502_PushFile_Response = -1502;
  static constexpr int16_t P_509_PushFileAck_Request = -509;
  static constexpr int16_t P_517_PullSmallFile_Request = -517;
  static constexpr int16_t P_1517_PullSmallFile_Response = -1517;
  static constexpr int16_t P_518_PushSmallFile_Request = -518;
  static constexpr int16_t P_1518_PushSmallFile_Response = -1518;
  static constexpr int16_t P_600_RemoteCache_Request = -600;
  static constexpr int16_t P_1600_RemoteCache_Response = -1600;

  /// The protocol name a connection carrying CorvaneRpc reports.
  static constexpr const char* CorvaneRpc = "CORVANERPC";
  /// The largest data chunk that stream and file transfers put into one channel message.
  static constexpr int32_t TransferPackage = 524288;

  static const Protocol& CorvaneRpcProtocol();
};

}  // namespace Corvane
