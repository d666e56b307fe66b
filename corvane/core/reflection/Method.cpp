#include <corvane/core/reflection/Method.h>

#include <memory>
#include <utility>

#include <corvane/core/TypeBuilder.h>

namespace Corvane {

namespace {

constexpr const char* kNoTaskText = "该方法不包含Task。";

// Calls `onDone(ops, task)` once the task held by `task` completes. The continuation keeps the
// task handle alive until then.
template <class F>
void WhenCompleted(Value task, F onDone) {
  const TaskOps* ops = task.Type() ? task.Type()->TaskOperations() : nullptr;
  if (ops == nullptr) throw CorvaneException(kNoTaskText);
  auto held = std::make_shared<const Value>(std::move(task));
  ops->OnCompleted(held->Data(), [ops, held, onDone] { onDone(*ops, held->Data()); });
}

}  // namespace

Method::Method(const MethodInfo* info) : m_info(info) {
  if (info == nullptr) throw ArgumentNullException("method");
  m_name = info->Name();
  m_static = info->IsStatic();
  for (const ParameterInfo& parameter : info->Parameters()) m_isByRef = m_isByRef || parameter.IsByRef();

  const TypeInfo& returned = info->ReturnType();
  if (returned.Kind() == TypeKind::Task) {
    m_returnType = returned.ElementType();
    m_hasReturn = m_returnType != nullptr;
    m_taskType = m_hasReturn ? TaskReturnType::TaskObject : TaskReturnType::Task;
  } else if (returned.Kind() != TypeKind::Void) {
    m_hasReturn = true;
    m_returnType = &returned;
  }
}

Value Method::Invoke(void* instance, std::span<Value> parameters) const {
  Value result = m_info->Invoke(instance, parameters);
  if (m_taskType == TaskReturnType::None) return result;
  const TaskOps* ops = result.Type() ? result.Type()->TaskOperations() : nullptr;
  if (ops == nullptr) throw CorvaneException(kNoTaskText);
  try {
    return ops->Result(result.Data());
  } catch (...) {
    throw TargetInvocationException(std::current_exception());
  }
}

Task<void> Method::InvokeAsync(void* instance, std::span<Value> parameters) const {
  if (m_taskType == TaskReturnType::None) throw CorvaneException(kNoTaskText);
  Value task = m_info->Invoke(instance, parameters);
  if (const auto* plain = task.TryAs<Task<void>>(); plain != nullptr && plain->IsValid()) return *plain;
  TaskSource<void> source;
  WhenCompleted(std::move(task), [source](const TaskOps& ops, const void* done) {
    auto wait = [&] { ops.Result(done); };
    CompleteFrom(source, wait);
  });
  return source.GetTask();
}

Task<Value> Method::InvokeObjectAsync(void* instance, std::span<Value> parameters) const {
  TaskSource<Value> source;
  try {
    Value result = m_info->Invoke(instance, parameters);
    if (m_taskType == TaskReturnType::None) {
      source.SetResult(std::move(result));
    } else {
      WhenCompleted(std::move(result), [source](const TaskOps& ops, const void* done) {
        auto take = [&] { return ops.Result(done); };
        CompleteFrom(source, take);
      });
    }
  } catch (...) {
    source.SetException(std::current_exception());
  }
  return source.GetTask();
}

}  // namespace Corvane
