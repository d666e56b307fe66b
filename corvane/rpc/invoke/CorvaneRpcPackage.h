#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <corvane/buffers/packages/RouterPackage.h>
#include <corvane/buffers/serialization/SerializationType.h>
#include <corvane/rpc/invoke/FeedbackType.h>
#include <corvane/rpc/invoke/IInvokeOption.h>
#include <corvane/rpc/invoke/ParameterBytes.h>

namespace Corvane {

/// One remote call: the request (protocol -200) and its replies (-1200) are this same record.
///
/// Wire form after the router header and the wait body (Message, Sign, Status):
/// SerializationType (1 byte), Feedback (1 byte), IsByRef (1 byte), MethodName (string),
/// ReturnParameterBytes (bytes-package), the argument count (1 byte), then one bytes-package per
/// argument. The count is one byte, so a call carries at most kMaxParameters arguments: writing
/// more fails with ArgumentOutOfRangeException (SerializationSelector::SerializeParameters
/// refuses them earlier, before any argument is serialized). A reader keeps whatever Feedback and
/// SerializationType bytes the peer sent, known or not: the engine decides what an unknown one means.
///
/// A value record that owns all its bytes; one thread at a time.
class CorvaneRpcPackage : public WaitRouterPackage {
 public:
  static constexpr size_t kMaxParameters = 255;

  Corvane::FeedbackType Feedback() const { return m_feedback; }
  void SetFeedback(Corvane::FeedbackType feedback) { m_feedback = feedback; }
  /// Reply: ParametersBytes holds the new values of the by-reference parameters.
  bool IsByRef() const { return m_isByRef; }
  void SetIsByRef(bool isByRef) { m_isByRef = isByRef; }
  /// Request: the invoke key. Reply: null.
  const std::optional<std::string>& MethodName() const { return m_methodName; }
  void SetMethodName(std::optional<std::string> methodName) { m_methodName = std::move(methodName); }
  /// Request: the arguments. Reply: the by-reference values (see IsByRef).
  const ParameterBytesList& ParametersBytes() const { return m_parametersBytes; }
  ParameterBytesList& ParametersBytes() { return m_parametersBytes; }
  void SetParametersBytes(ParameterBytesList parametersBytes) {
    m_parametersBytes = std::move(parametersBytes);
  }
  /// Reply: the result; null when the method returns nothing (or null).
  const ParameterBytes& ReturnParameterBytes() const { return m_returnParameterBytes; }
  void SetReturnParameterBytes(ParameterBytes bytes) { m_returnParameterBytes = std::move(bytes); }
  /// How the arguments and the result are serialized.
  Corvane::SerializationType SerializationType() const { return m_serializationType; }
  void SetSerializationType(Corvane::SerializationType type) { m_serializationType = type; }

  void PackageBody(ByteBlock& block) const override;
  void UnpackageBody(ByteBlock& block) override;

  /// Takes the feedback and serialization types of a call's option. The option must be an
  /// InvokeOption: ArgumentNullException for none, ArgumentException for another kind.
  void LoadInvokeOption(const IInvokeOption* option);

  /// The outcome of a reply: returns for status Success; throws ClientNotFindException naming the
  /// client that was called (SourceId, since a reply comes back with its IDs swapped) for
  /// ClientNotFind; throws RpcException with the status text, filled with Message, for any other.
  void ThrowStatus() const;

 private:
  Corvane::SerializationType m_serializationType = Corvane::SerializationType::FastBinary;
  Corvane::FeedbackType m_feedback = Corvane::FeedbackType::OnlySend;
  bool m_isByRef = false;
  std::optional<std::string> m_methodName;
  ParameterBytes m_returnParameterBytes;
  ParameterBytesList m_parametersBytes;
};

}  // namespace Corvane
