#include <corvane/rpc/transfer/TransferSupport.h>

#include <exception>
#include <limits>
#include <random>

#include <corvane/buffers/packages/RouterPackage.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/logging/LoggerExtensions.h>
#include <corvane/core/results/StringResStore.h>
#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/actor/SendRecord.h>
#include <corvane/rpc/channels/Channel.h>

namespace Corvane {

namespace {

constexpr const char* kNoControllerText = "没有设置文件资源控制器。";

}  // namespace

std::string TransferStatusText(CorvaneStatus status, std::initializer_list<FormatArg> args) {
  return StringResStore::GetDescription(status, args);
}

std::shared_ptr<IFileResourceController> RequireFileController(const RpcActor& actor) {
  std::shared_ptr<IFileResourceController> controller = actor.FileController();
  if (!controller) throw InvalidOperationException(kNoControllerText);
  return controller;
}

int32_t NewTransferCode() {
  thread_local std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int32_t> codes(1, std::numeric_limits<int32_t>::max());
  return codes(random);
}

std::optional<std::string> EventText(const std::string& message) {
  return message.empty() ? std::nullopt : std::optional(message);
}

std::string CurrentFailure() {
  return ExceptionMessage(std::current_exception());
}

bool SendUnlessClosed(RpcActor& actor, uint64_t generation, int16_t protocol,
                      const WaitRouterPackage& record) {
  if (actor.Generation() != generation) return false;
  try {
    SendRecord(actor, protocol, record);
    return true;
  } catch (...) {
    if (auto logger = actor.Logger()) Exception(*logger, &actor, std::current_exception());
    return false;
  }
}

Result UnansweredResult(WaitDataStatus status, const std::stop_token& token) {
  switch (status) {
    case WaitDataStatus::Overtime:
      return Result::Overtime();
    case WaitDataStatus::Canceled:
      if (token.stop_requested()) return Result::Canceled();
      [[fallthrough]];
    default:
      return Result::UnknownFail();
  }
}

Result SettleOperator(const std::shared_ptr<FileOperator>& fileOperator, Result result) {
  if (!fileOperator) return result;
  return fileOperator->SetResult(std::move(result));
}

void AddressBack(const WaitRouterPackage& request, WaitRouterPackage& answer) {
  answer.SetRoute(request.Route());
  answer.SetSourceId(request.TargetId());
  answer.SetTargetId(request.SourceId());
  answer.SetSign(request.Sign());
}

ChannelScope::~ChannelScope() {
  Reset(nullptr);
}

void ChannelScope::Reset(std::shared_ptr<Channel> channel) {
  if (m_channel) m_channel->Dispose();
  m_channel = std::move(channel);
}

}  // namespace Corvane
