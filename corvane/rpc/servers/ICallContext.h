#pragma once

#include <memory>
#include <stop_token>

namespace Corvane {

class MethodInstance;
template <class T>
class TypeBuilder;

/// The endpoint a call came through: the client, the accepted connection or the UDP caller that
/// owns the connection. Methods cast it to the transport's class to learn who called.
class ICaller {
 public:
  virtual ~ICaller() = default;
};

/// What a method learns about the call it runs for. A method receives it as its first parameter
/// when its attribute sets MethodFlags::IncludeCallContext, and a TransientRpcServer receives it
/// before the method runs. The engine fills a context before the call starts; while the call runs
/// it is read-only, apart from its cancellation, which any thread may request.
class ICallContext {
 public:
  virtual ~ICallContext() = default;

  /// Null when the call came through no endpoint (a local execution).
  virtual std::shared_ptr<ICaller> Caller() const = 0;
  /// The method being executed.
  virtual std::shared_ptr<Corvane::MethodInstance> MethodInstance() const = 0;
  /// The call's cancellation: the engine requests a stop when the caller cancels or the
  /// connection closes. A method ends early only if it watches the token.
  virtual std::stop_source TokenSource() const = 0;

  /// Describes ICallContext, so that a method may take a std::shared_ptr<ICallContext>.
  static void Describe(TypeBuilder<ICallContext>& type);
};

}  // namespace Corvane
