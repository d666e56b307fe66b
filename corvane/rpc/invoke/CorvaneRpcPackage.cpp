#include <corvane/rpc/invoke/CorvaneRpcPackage.h>

#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/core/results/StringResStore.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/sockets/ClientNotFindException.h>

namespace Corvane {

namespace {

constexpr const char* kTooManyParameters = "参数数量不能超过255个。";

}  // namespace

void CorvaneRpcPackage::PackageBody(ByteBlock& block) const {
  if (m_parametersBytes.size() > kMaxParameters)
    throw ArgumentOutOfRangeException(kTooManyParameters, "parameters");
  WaitRouterPackage::PackageBody(block);
  block.Write(static_cast<uint8_t>(m_serializationType))
      .Write(static_cast<uint8_t>(m_feedback))
      .Write(m_isByRef)
      .Write(m_methodName)
      .WriteBytesPackage(m_returnParameterBytes)
      .Write(static_cast<uint8_t>(m_parametersBytes.size()));
  for (const auto& parameter : m_parametersBytes) block.WriteBytesPackage(parameter);
}

void CorvaneRpcPackage::UnpackageBody(ByteBlock& block) {
  WaitRouterPackage::UnpackageBody(block);
  m_serializationType = static_cast<Corvane::SerializationType>(block.ReadByte());
  m_feedback = static_cast<Corvane::FeedbackType>(block.ReadByte());
  m_isByRef = block.ReadBoolean();
  m_methodName = block.ReadString();
  m_returnParameterBytes = block.ReadBytesPackage();
  auto count = static_cast<size_t>(block.ReadByte());
  m_parametersBytes.clear();
  m_parametersBytes.reserve(count);
  for (size_t i = 0; i < count; ++i) m_parametersBytes.push_back(block.ReadBytesPackage());
}

void CorvaneRpcPackage::LoadInvokeOption(const IInvokeOption* option) {
  if (option == nullptr) throw ArgumentNullException("option");
  const auto* invokeOption = dynamic_cast<const InvokeOption*>(option);
  if (invokeOption == nullptr) throw ArgumentException("CorvaneRpc的调用选项必须是InvokeOption。", "option");
  m_feedback = invokeOption->FeedbackType();
  m_serializationType = invokeOption->SerializationType();
}

void CorvaneRpcPackage::ThrowStatus() const {
  const CorvaneStatus status = ToStatus(Status());
  if (status == CorvaneStatus::Success) return;
  if (status == CorvaneStatus::ClientNotFind)
    throw ClientNotFindException(SourceId().value_or(std::string()));
  throw RpcException(StringResStore::GetDescription(status, {Message()}));
}

}  // namespace Corvane
