#pragma once

#include <concepts>
#include <cstdint>

namespace Corvane {

/// An item of a size-bounded queue.
class IQueueData {
 public:
  virtual ~IQueueData() = default;
  /// The bytes this item accounts for in the queue's bound.
  virtual int32_t Size() const = 0;
};

/// What a size-bounded queue can hold: an IQueueData value, or a pointer (raw or smart) to one.
template <class T>
concept QueueDataItem = std::derived_from<T, IQueueData> || requires(const T& item) {
  { *item } -> std::convertible_to<const IQueueData&>;
};

/// The size that `item` accounts for.
template <QueueDataItem T>
int64_t QueueDataSize(const T& item) {
  if constexpr (std::derived_from<T, IQueueData>) {
    return item.Size();
  } else {
    return static_cast<const IQueueData&>(*item).Size();
  }
}

}  // namespace Corvane
