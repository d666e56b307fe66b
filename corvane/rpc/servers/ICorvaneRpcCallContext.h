#pragma once

#include <memory>

#include <corvane/buffers/serialization/SerializationType.h>
#include <corvane/rpc/servers/ICallContext.h>

namespace Corvane {

class CorvaneRpcPackage;
template <class T>
class TypeBuilder;

/// The context of a call that came over CorvaneRpc: besides what every context offers, the
/// request itself. A method takes it as std::shared_ptr<ICorvaneRpcCallContext> for its first
/// parameter (with MethodFlags::IncludeCallContext).
class ICorvaneRpcCallContext : public virtual ICallContext {
 public:
  /// Requests a stop of the call's token; true when the context has a token source (always).
  virtual bool TryCancel() = 0;
  /// The request being executed, or null.
  virtual std::shared_ptr<const Corvane::CorvaneRpcPackage> CorvaneRpcPackage() const = 0;
  /// How the request's arguments are serialized; 255 when the context has no request.
  virtual Corvane::SerializationType SerializationType() const = 0;

  static void Describe(TypeBuilder<ICorvaneRpcCallContext>& type);
};

}  // namespace Corvane
