#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <corvane/core/Task.h>
#include <corvane/core/TypeInfo.h>
#include <corvane/core/Value.h>

namespace Corvane {

/// What a method's declared return type says about asynchrony.
enum class TaskReturnType : int32_t {
  None = 0,        // a plain value (or void), also a type derived from a task
  Task = 1,        // Task<void>
  TaskObject = 2,  // Task<T>
};

/// Calls a described method with boxed arguments and understands methods that return a task. The
/// plugin manager, the message bus and the RPC method registry call through it (the last two
/// derive their own method classes from it). Immutable after construction apart from its setters;
/// use it from any thread.
///
/// Failures: an exception that the method throws, or the failure of the task it returns when
/// Invoke waits for it, arrives as a TargetInvocationException whose Inner() is that exception. A
/// wrong argument count or type is an ArgumentException. Every platform takes this one path;
/// GlobalEnvironment's OptimizedPlatforms changes nothing here.
class Method {
 public:
  /// ArgumentNullException("method") when `info` is null. The description outlives the Method.
  explicit Method(const MethodInfo* info);

  const MethodInfo& Info() const { return *m_info; }
  /// True when at least one parameter is passed by reference (its value comes back in the args).
  bool IsByRef() const { return m_isByRef; }

  /// The call yields a value: the method's own, or the result of its Task<T>.
  bool HasReturn() const { return m_hasReturn; }
  void SetHasReturn(bool value) { m_hasReturn = value; }
  const std::string& Name() const { return m_name; }
  void SetName(std::string value) { m_name = std::move(value); }
  /// The type of the value the call yields (T for Task<T>); null when HasReturn() is false.
  const TypeInfo* ReturnType() const { return m_returnType; }
  void SetReturnType(const TypeInfo* value) { m_returnType = value; }
  bool Static() const { return m_static; }
  void SetStatic(bool value) { m_static = value; }
  TaskReturnType TaskType() const { return m_taskType; }
  void SetTaskType(TaskReturnType value) { m_taskType = value; }

  /// Runs the method on `instance` (ignored when static) with one argument per parameter, and for
  /// a task-returning method waits for its task: the result is the method's value, the task's
  /// result, or null (void, Task<void>). By-reference parameters write back into `parameters`.
  Value Invoke(void* instance, std::span<Value> parameters) const;
  /// For task-returning methods only: the task the method returned, as a Task<void> that completes
  /// with it (its failure unwrapped). CorvaneException "该方法不包含Task。" for any other method;
  /// a failure before any task exists is thrown here.
  Task<void> InvokeAsync(void* instance, std::span<Value> parameters) const;
  /// Runs the call on this thread up to its first wait and returns a task of the yielded value
  /// (null for void and Task<void>). Every failure completes the task: the call's as
  /// TargetInvocationException, the returned task's own failure unwrapped. Continues on the thread
  /// that completes the awaited task.
  Task<Value> InvokeObjectAsync(void* instance, std::span<Value> parameters) const;

 private:
  const MethodInfo* m_info;
  bool m_isByRef = false;
  bool m_hasReturn = false;
  std::string m_name;
  const TypeInfo* m_returnType = nullptr;
  bool m_static = false;
  TaskReturnType m_taskType = TaskReturnType::None;
};

}  // namespace Corvane
