#pragma once
// Small helpers on bytes, enumerations, queues and dates. Stateless; callable from any thread.
// SafeDispose lives with DisposableObject.

#include <chrono>
#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include <corvane/core/TypeBuilder.h>

namespace Corvane {

/// The member of the described enumeration `type` whose value is `value`, or null.
const EnumMember* FindEnumMember(const TypeInfo& type, int64_t value);

/// The attribute A of the member that `value` names; null when the member has no A or when the
/// value names no member.
template <class A, class E>
requires std::is_enum_v<E>
const A* GetAttribute(E value) {
  const EnumMember* member = FindEnumMember(TypeOf<E>(), static_cast<int64_t>(value));
  return member != nullptr ? member->Attributes.Get<A>() : nullptr;
}

namespace detail {
template <class Method>
struct TryDequeueItem {};
template <class Q, class T>
struct TryDequeueItem<bool (Q::*)(T&)> {
  using Type = T;
};
template <class Q, class T>
struct TryDequeueItem<bool (Q::*)(T&) noexcept> {
  using Type = T;
};
}  // namespace detail

/// A queue with one `bool TryDequeue(T&)`, such as IntelligentConcurrentQueue and
/// IntelligentDataQueue. (A TriggerQueue drains itself and has none.)
template <class Q>
concept DequeuingQueue = requires {
  typename detail::TryDequeueItem<decltype(&Q::TryDequeue)>::Type;
};

/// The item type of a DequeuingQueue.
template <DequeuingQueue Q>
using DequeuedItem = typename detail::TryDequeueItem<decltype(&Q::TryDequeue)>::Type;

/// Takes items until the queue reports empty.
template <DequeuingQueue Q>
void Clear(Q& queue) {
  DequeuedItem<Q> item{};
  while (queue.TryDequeue(item)) {
  }
}

/// Takes items until the queue reports empty, handing each to `action` unless it is null.
template <DequeuingQueue Q, class F>
void Clear(Q& queue, F&& action) {
  DequeuedItem<Q> item{};
  while (queue.TryDequeue(item)) {
    if constexpr (std::is_constructible_v<bool, F&>) {
      if (!static_cast<bool>(action)) continue;
    }
    action(std::move(item));
  }
}

/// The instant as an HTTP date in UTC with English names: "Tue, 01 Jan 2030 10:00:00 GMT".
std::string ToGMTString(std::chrono::system_clock::time_point time);

/// 1 when bit `index` (0 is the least significant) is set, else 0; 0 for indexes outside 0..7.
int GetBit(uint8_t value, int16_t index);
/// `value` with bit `index` set when `bitValue` is 1 and cleared otherwise; unchanged for indexes
/// outside 0..7.
uint8_t SetBit(uint8_t value, int16_t index, int bitValue);

}  // namespace Corvane
