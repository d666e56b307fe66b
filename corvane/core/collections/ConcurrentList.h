#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <ranges>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include <corvane/core/Exceptions.h>

namespace Corvane {

namespace detail {
inline constexpr const char* kListIndexText = "索引超出列表的范围。";
inline constexpr const char* kListRangeText = "偏移量和长度超出列表的范围。";
inline constexpr const char* kListNegativeText = "参数不能为负数。";
inline constexpr const char* kListCapacityText = "容量不能小于元素个数。";
inline constexpr const char* kListArrayText = "目标数组太小，放不下列表的全部元素。";
inline constexpr const char* kListChangedText = "列表的回调中不能修改该列表。";
inline constexpr const char* kListCompareText = "比较器引发了异常。";
}  // namespace detail

/// A growable list that any number of threads may use at once: every call runs whole under one
/// recursive lock, and every result that holds items is a copy. A sequence of calls is not atomic.
///
/// Callbacks (predicates, actions, comparers, converters) run under the lock. They may read the
/// list from their own thread; a change of the list from inside a callback fails with
/// InvalidOperationException, and a callback that waits for another thread using this list
/// deadlocks. Indexes and counts are int32; a bad index throws ArgumentOutOfRangeException and a
/// range outside the list ArgumentException.
template <class T>
class ConcurrentList {
 public:
  ConcurrentList() = default;
  /// Room for `capacity` items; a negative capacity throws ArgumentOutOfRangeException.
  explicit ConcurrentList(int32_t capacity) {
    CheckNotNegative(capacity, "capacity");
    m_list.reserve(static_cast<size_t>(capacity));
  }
  /// A copy of the items of `collection`, in its order.
  // A ConcurrentList is no range, so this never stands in for a copy or a move.
  template <std::ranges::input_range R>
  requires std::convertible_to<std::ranges::range_reference_t<R>, T>
  explicit ConcurrentList(R&& collection)  // NOLINT(bugprone-forwarding-reference-overload)
      : m_list(std::ranges::begin(collection), std::ranges::end(collection)) {}

  ConcurrentList(const ConcurrentList&) = delete;
  ConcurrentList& operator=(const ConcurrentList&) = delete;

  int32_t Count() const {
    std::lock_guard lock(m_mutex);
    return Size();
  }
  /// Always false; takes no lock.
  bool IsReadOnly() const noexcept { return false; }

  int32_t Capacity() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int32_t>(m_list.capacity());
  }
  /// Resizes the storage to exactly `capacity`; below Count() throws ArgumentOutOfRangeException.
  void SetCapacity(int32_t capacity) {
    std::lock_guard lock(m_mutex);
    CheckWritable();
    if (capacity < Size()) throw ArgumentOutOfRangeException(detail::kListCapacityText, "capacity");
    Reallocate(static_cast<size_t>(capacity));
  }
  /// Shrinks the storage to Count() when that is below 90 % of the capacity.
  void TrimExcess() {
    std::lock_guard lock(m_mutex);
    CheckWritable();
    auto threshold = static_cast<int32_t>(static_cast<double>(m_list.capacity()) * kTrimRatio);
    if (Size() < threshold) Reallocate(m_list.size());
  }

  T Item(int32_t index) const {
    std::lock_guard lock(m_mutex);
    CheckIndex(index);
    return m_list[static_cast<size_t>(index)];
  }
  void SetItem(int32_t index, T value) {
    std::lock_guard lock(m_mutex);
    CheckWritable();
    CheckIndex(index);
    m_list[static_cast<size_t>(index)] = std::move(value);
  }

  void Add(T item) {
    std::lock_guard lock(m_mutex);
    CheckWritable();
    m_list.push_back(std::move(item));
  }
  template <std::ranges::input_range R>
  void AddRange(R&& collection) {
    InsertCopy(-1, Copy(std::forward<R>(collection)));
  }
  /// Inserts before `index`, which may be 0 to Count().
  void Insert(int32_t index, T item) {
    std::lock_guard lock(m_mutex);
    CheckWritable();
    CheckInsertIndex(index);
    m_list.insert(At(index), std::move(item));
  }
  template <std::ranges::input_range R>
  void InsertRange(int32_t index, R&& collection) {
    if (index < 0) throw ArgumentOutOfRangeException(detail::kListIndexText, "index");
    InsertCopy(index, Copy(std::forward<R>(collection)));
  }

  /// Removes the item at `index`; an index of Count() or more does nothing, a negative one throws.
  void RemoveAt(int32_t index) {
    std::lock_guard lock(m_mutex);
    CheckWritable();
    if (index < 0) throw ArgumentOutOfRangeException(detail::kListIndexText, "index");
    if (index < Size()) m_list.erase(At(index));
  }
  void RemoveRange(int32_t index, int32_t count) {
    std::lock_guard lock(m_mutex);
    CheckWritable();
    CheckRange(index, count);
    m_list.erase(At(index), At(index + count));
  }
  /// Removes the first equal item; false when there was none.
  bool Remove(const T& item) {
    std::lock_guard lock(m_mutex);
    CheckWritable();
    auto found = std::find(m_list.begin(), m_list.end(), item);
    if (found == m_list.end()) return false;
    m_list.erase(found);
    return true;
  }
  template <class Predicate>
  void RemoveAll(Predicate match) {
    std::lock_guard lock(m_mutex);
    CheckWritable();
    CallbackScope scope(*this);
    std::erase_if(m_list, [&](const T& item) { return static_cast<bool>(match(item)); });
  }
  /// Removes every item; the capacity stays.
  void Clear() {
    std::lock_guard lock(m_mutex);
    CheckWritable();
    m_list.clear();
  }

  bool Contains(const T& item) const { return IndexOf(item) >= 0; }
  int32_t IndexOf(const T& item) const {
    std::lock_guard lock(m_mutex);
    return IndexOfLocked(item, 0, Size());
  }
  /// From `index` (0 to Count()) to the end.
  int32_t IndexOf(const T& item, int32_t index) const {
    std::lock_guard lock(m_mutex);
    CheckInsertIndex(index);
    return IndexOfLocked(item, index, Size() - index);
  }
  int32_t IndexOf(const T& item, int32_t index, int32_t count) const {
    std::lock_guard lock(m_mutex);
    CheckRange(index, count);
    return IndexOfLocked(item, index, count);
  }
  int32_t LastIndexOf(const T& item) const {
    std::lock_guard lock(m_mutex);
    return Size() == 0 ? -1 : FindLastIndexLocked(Size() - 1, Size(), EqualTo(item));
  }
  /// Backward from `index` to 0.
  int32_t LastIndexOf(const T& item, int32_t index) const {
    std::lock_guard lock(m_mutex);
    return LastIndexOfChecked(item, index, CountThrough(index));
  }
  /// Backward over the `count` items that end at `index`.
  int32_t LastIndexOf(const T& item, int32_t index, int32_t count) const {
    std::lock_guard lock(m_mutex);
    return LastIndexOfChecked(item, index, count);
  }

  /// The first item that `match` accepts, or T{}.
  template <class Predicate>
  T Find(Predicate match) const {
    std::lock_guard lock(m_mutex);
    int32_t found = FindIndexLocked(0, Size(), match);
    return found < 0 ? T{} : m_list[static_cast<size_t>(found)];
  }
  template <class Predicate>
  T FindLast(Predicate match) const {
    std::lock_guard lock(m_mutex);
    int32_t found = Size() == 0 ? -1 : FindLastIndexLocked(Size() - 1, Size(), match);
    return found < 0 ? T{} : m_list[static_cast<size_t>(found)];
  }
  /// A plain copy of the accepted items, in order.
  template <class Predicate>
  std::vector<T> FindAll(Predicate match) const {
    std::lock_guard lock(m_mutex);
    CallbackScope scope(*this);
    std::vector<T> found;
    for (const T& item : m_list) {
      if (match(item)) found.push_back(item);
    }
    return found;
  }
  template <class Predicate>
  int32_t FindIndex(Predicate match) const {
    std::lock_guard lock(m_mutex);
    return FindIndexLocked(0, Size(), match);
  }
  template <class Predicate>
  int32_t FindIndex(int32_t startIndex, Predicate match) const {
    std::lock_guard lock(m_mutex);
    CheckInsertIndex(startIndex);
    return FindIndexLocked(startIndex, Size() - startIndex, match);
  }
  template <class Predicate>
  int32_t FindIndex(int32_t startIndex, int32_t count, Predicate match) const {
    std::lock_guard lock(m_mutex);
    CheckRange(startIndex, count);
    return FindIndexLocked(startIndex, count, match);
  }
  template <class Predicate>
  int32_t FindLastIndex(Predicate match) const {
    std::lock_guard lock(m_mutex);
    return Size() == 0 ? -1 : FindLastIndexLocked(Size() - 1, Size(), match);
  }
  template <class Predicate>
  int32_t FindLastIndex(int32_t startIndex, Predicate match) const {
    return FindLastIndex(startIndex, CountThrough(startIndex), match);
  }
  template <class Predicate>
  int32_t FindLastIndex(int32_t startIndex, int32_t count, Predicate match) const {
    std::lock_guard lock(m_mutex);
    CheckBackwardRange(startIndex, count);
    return FindLastIndexLocked(startIndex, count, match);
  }
  /// True when `match` accepts every item (and for an empty list).
  template <class Predicate>
  bool TrueForAll(Predicate match) const {
    return FindIndex([&](const T& item) { return !match(item); }) < 0;
  }

  /// On a list sorted by `less`: the index of an equal item, else the complement of the index of
  /// the first larger one. A throwing comparer gives InvalidOperationException.
  template <class Less = std::less<>>
  int32_t BinarySearch(const T& item, Less less = {}) const {
    std::lock_guard lock(m_mutex);
    return BinarySearchLocked(0, Size(), item, less);
  }
  template <class Less = std::less<>>
  int32_t BinarySearch(int32_t index, int32_t count, const T& item, Less less = {}) const {
    std::lock_guard lock(m_mutex);
    CheckRange(index, count);
    return BinarySearchLocked(index, count, item, less);
  }

  std::vector<T> ToArray() const {
    std::lock_guard lock(m_mutex);
    return m_list;
  }
  /// Copies every item into `array` from `arrayIndex`; ArgumentException when they do not fit.
  void CopyTo(std::span<T> array, int32_t arrayIndex) const {
    std::lock_guard lock(m_mutex);
    CheckNotNegative(arrayIndex, "arrayIndex");
    if (array.size() < static_cast<size_t>(arrayIndex) ||
        array.size() - static_cast<size_t>(arrayIndex) < m_list.size()) {
      throw ArgumentException(detail::kListArrayText, "array");
    }
    std::copy(m_list.begin(), m_list.end(), array.begin() + arrayIndex);
  }
  std::vector<T> GetRange(int32_t index, int32_t count) const {
    std::lock_guard lock(m_mutex);
    CheckRange(index, count);
    return std::vector<T>(At(index), At(index + count));
  }
  template <class Converter>
  auto ConvertAll(Converter converter) const {
    using Output = std::decay_t<std::invoke_result_t<Converter&, const T&>>;
    std::lock_guard lock(m_mutex);
    CallbackScope scope(*this);
    std::vector<Output> converted;
    converted.reserve(m_list.size());
    for (const T& item : m_list) converted.push_back(converter(item));
    return converted;
  }
  template <class Action>
  void ForEach(Action action) const {
    std::lock_guard lock(m_mutex);
    CallbackScope scope(*this);
    for (const T& item : m_list) action(item);
  }

  void Reverse() {
    std::lock_guard lock(m_mutex);
    CheckWritable();
    std::reverse(m_list.begin(), m_list.end());
  }
  void Reverse(int32_t index, int32_t count) {
    std::lock_guard lock(m_mutex);
    CheckWritable();
    CheckRange(index, count);
    std::reverse(At(index), At(index + count));
  }
  /// Sorts by `less`; equal items may change their order. A throwing comparer gives
  /// InvalidOperationException; one that is no strict weak ordering leaves the items in some
  /// order, but never makes the sort reach outside the list.
  template <class Less = std::less<>>
  void Sort(Less less = {}) {
    std::lock_guard lock(m_mutex);
    SortLocked(0, Size(), less);
  }
  template <class Less = std::less<>>
  void Sort(int32_t index, int32_t count, Less less = {}) {
    std::lock_guard lock(m_mutex);
    CheckRange(index, count);
    SortLocked(index, count, less);
  }

  /// A snapshot to walk without any lock: later changes of the list are not seen.
  std::vector<T> GetEnumerator() const { return ToArray(); }

 private:
  static constexpr double kTrimRatio = 0.9;

  // Marks that a callback runs, so that a change from inside it is refused instead of
  // invalidating the walk. Used under the lock only.
  class CallbackScope {
   public:
    explicit CallbackScope(const ConcurrentList& list) : m_list(list) { ++m_list.m_callbackDepth; }
    ~CallbackScope() { --m_list.m_callbackDepth; }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

   private:
    const ConcurrentList& m_list;
  };

  int32_t Size() const { return static_cast<int32_t>(m_list.size()); }
  auto At(int32_t index) { return m_list.begin() + index; }
  auto At(int32_t index) const { return m_list.begin() + index; }

  void CheckWritable() const {
    if (m_callbackDepth > 0) throw InvalidOperationException(detail::kListChangedText);
  }
  static void CheckNotNegative(int32_t value, const char* name) {
    if (value < 0) throw ArgumentOutOfRangeException(detail::kListNegativeText, name);
  }
  void CheckIndex(int32_t index) const {
    if (index < 0 || index >= Size()) throw ArgumentOutOfRangeException(detail::kListIndexText, "index");
  }
  void CheckInsertIndex(int32_t index) const {
    if (index < 0 || index > Size()) throw ArgumentOutOfRangeException(detail::kListIndexText, "index");
  }
  void CheckRange(int32_t index, int32_t count) const {
    CheckNotNegative(index, "index");
    CheckNotNegative(count, "count");
    if (Size() - index < count) throw ArgumentException(detail::kListRangeText);
  }
  // A backward range of `count` items ending at `index`. An empty list admits only index -1.
  /// The number of items from `index` back to 0. At the largest index, which the range check
  /// refuses in any case, the sum would overflow.
  static int32_t CountThrough(int32_t index) {
    return index < std::numeric_limits<int32_t>::max() ? index + 1 : index;
  }
  void CheckBackwardRange(int32_t index, int32_t count) const {
    if (Size() == 0 ? index != -1 : (index < 0 || index >= Size())) {
      throw ArgumentOutOfRangeException(detail::kListIndexText, "index");
    }
    if (count < 0 || index - count + 1 < 0)
      throw ArgumentOutOfRangeException(detail::kListRangeText, "count");
  }

  template <class R>
  static std::vector<T> Copy(R&& collection) {
    return std::vector<T>(std::ranges::begin(collection), std::ranges::end(collection));
  }
  // Inserts `items` before `index`, or at the end for -1. The items were copied before locking,
  // so that a view's own code never runs under the lock.
  void InsertCopy(int32_t index, std::vector<T> items) {
    std::lock_guard lock(m_mutex);
    CheckWritable();
    if (index >= 0) CheckInsertIndex(index);
    auto where = index < 0 ? m_list.end() : At(index);
    m_list.insert(where, std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
  }
  void Reallocate(size_t capacity) {
    std::vector<T> resized;
    resized.reserve(capacity);
    std::move(m_list.begin(), m_list.end(), std::back_inserter(resized));
    m_list.swap(resized);
  }

  int32_t IndexOfLocked(const T& item, int32_t index, int32_t count) const {
    return FindIndexLocked(index, count, EqualTo(item));
  }
  int32_t LastIndexOfChecked(const T& item, int32_t index, int32_t count) const {
    if (Size() == 0) {
      CheckNotNegative(count, "count");
      return -1;
    }
    CheckBackwardRange(index, count);
    return FindLastIndexLocked(index, count, EqualTo(item));
  }
  static auto EqualTo(const T& item) {
    return [&item](const T& other) { return other == item; };
  }
  template <class Predicate>
  int32_t FindIndexLocked(int32_t index, int32_t count, Predicate&& match) const {
    CallbackScope scope(*this);
    for (int32_t i = index; i < index + count; ++i) {
      if (match(m_list[static_cast<size_t>(i)])) return i;
    }
    return -1;
  }
  template <class Predicate>
  int32_t FindLastIndexLocked(int32_t index, int32_t count, Predicate&& match) const {
    CallbackScope scope(*this);
    for (int32_t i = index; i > index - count; --i) {
      if (match(m_list[static_cast<size_t>(i)])) return i;
    }
    return -1;
  }

  template <class F>
  static decltype(auto) Compare(F&& compare) {
    try {
      return compare();
    } catch (...) {
      throw InvalidOperationException(detail::kListCompareText, std::current_exception());
    }
  }
  template <class Less>
  int32_t BinarySearchLocked(int32_t index, int32_t count, const T& item, Less& less) const {
    CallbackScope scope(*this);
    return Compare([&] {
      auto first = At(index);
      auto last = At(index + count);
      auto found = std::lower_bound(first, last, item, less);
      auto position = static_cast<int32_t>(found - m_list.begin());
      return found != last && !less(item, *found) ? position : ~position;
    });
  }
  template <class Less>
  void SortLocked(int32_t index, int32_t count, Less& less) {
    CheckWritable();
    CallbackScope scope(*this);
    // A heap sort moves only between positions it has bounded itself, whatever `less` answers;
    // std::sort trusts the comparer and can run past the end of the range.
    Compare([&] {
      std::make_heap(At(index), At(index + count), less);
      std::sort_heap(At(index), At(index + count), less);
    });
  }

  mutable std::recursive_mutex m_mutex;
  std::vector<T> m_list;
  mutable int m_callbackDepth = 0;  // guarded by m_mutex
};

}  // namespace Corvane
