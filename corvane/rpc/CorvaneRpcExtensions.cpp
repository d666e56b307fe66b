#include <corvane/rpc/CorvaneRpcExtensions.h>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/sockets/adapters/FixedHeaderPackageAdapter.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/interfaces/ITcpClientBase.h>

namespace Corvane {

std::shared_ptr<FixedHeaderPackageAdapter> NewCorvaneRpcAdapter(const CorvaneConfig* config) {
  auto adapter = std::make_shared<FixedHeaderPackageAdapter>(FixedHeaderType::Int);
  std::optional<bool> enable;
  if (config != nullptr) enable = config->GetValue(CorvaneConfigExtension::CacheTimeoutEnableProperty());
  adapter->SetCacheTimeoutEnable(enable.value_or(false));
  return adapter;
}

void SwitchProtocolToCorvaneRpc(ITcpClientBase& client) {
  auto config = client.Config();
  client.SetDataHandlingAdapter(NewCorvaneRpcAdapter(config.get()));
  client.SetProtocol(CorvaneRpcUtility::CorvaneRpcProtocol());
}

ResultCode ToResultCode(ChannelStatus status) {
  switch (status) {
    case ChannelStatus::Default:
      return ResultCode::Default;
    case ChannelStatus::Overtime:
      return ResultCode::Overtime;
    case ChannelStatus::Cancel:
      return ResultCode::Canceled;
    case ChannelStatus::Completed:
      return ResultCode::Success;
    default:
      return ResultCode::Error;
  }
}

}  // namespace Corvane
