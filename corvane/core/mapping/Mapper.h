#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/core/TypeBuilder.h>
#include <corvane/core/mapping/MapperOption.h>
#include <corvane/core/tasks/EasyTask.h>

namespace Corvane {

/// Copies member values from one described object into another, matched by name, with the renames
/// and skips of a MapperOption. The members of a type are the fields and properties of its
/// description, its bases' included; each type's table of them is built on first use and kept for
/// the process. A member is copied when the source can read it and the target has a writable
/// member of the (possibly renamed) name; other members of either side are left alone.
///
/// Values are copied as they are: a shared_ptr is shared, not cloned, and nothing is converted. A
/// value of another type than its target member's throws InvalidCastException, and a type with two
/// members of one name ArgumentException; members copied before stay copied. Sources that are null
/// (an empty shared_ptr or optional) map to null, and numbers, enumerations and strings map to
/// themselves. Every function is static and may run on many threads at once.
class Mapper {
 public:
  /// A new `targetType` (made before the source is looked at, so NotSupportedException for a type
  /// that cannot be made comes first) with the source's members copied in; the source itself
  /// when it is a number, an enumeration or a string; null for a null source.
  static Value Map(const Value& source, const TypeInfo& targetType, const MapperOption& option = {});

  /// The typed form: a new TTarget (for a shared_ptr<U>, a new U) with the source's members copied
  /// in, TTarget's default for a null source. A number, an enumeration or a string maps to itself,
  /// and InvalidCastException when TTarget is another type.
  template <class TTarget, class TSource>
  static TTarget Map(const TSource& source, const MapperOption& option = {}) {
    if constexpr (std::is_same_v<TSource, Value>) {
      Value mapped = Map(source, TypeOf<TTarget>(), option);
      if (mapped.IsNull()) return TTarget{};
      return std::move(mapped.As<TTarget>());
    } else {
      TTarget target = New<TTarget>();
      switch (MapInto(TypeOf<TSource>(), &source, TypeOf<TTarget>(), &target, option)) {
        case Outcome::Mapped:
          return target;
        case Outcome::Null:
          return TTarget{};
        case Outcome::Itself:
          break;
      }
      if constexpr (std::is_same_v<TSource, TTarget>) {
        return source;
      } else {
        throw InvalidCastException(ItselfCastText(TypeOf<TSource>(), TypeOf<TTarget>()));
      }
    }
  }

  /// Copies the source's members into `target`, which keeps the rest; returns `target`.
  template <class TSource, class TTarget>
  static TTarget& MapInto(const TSource& source, TTarget& target, const MapperOption& option = {}) {
    MapInto(TypeOf<TSource>(), &source, TypeOf<TTarget>(), &target, option);
    return target;
  }

  /// Map<TTarget> of each element, in order.
  template <class TTarget, class TSource>
  static std::vector<TTarget> MapList(const std::vector<TSource>& list, const MapperOption& option = {}) {
    std::vector<TTarget> mapped;
    mapped.reserve(list.size());
    for (const TSource& element : list) mapped.push_back(Map<TTarget>(element, option));
    return mapped;
  }

  /// The same calls on the worker pool; the task owns copies of the arguments.
  static Task<Value> MapAsync(Value source, const TypeInfo& targetType, MapperOption option = {}) {
    return EasyTask::Run([source = std::move(source), &targetType, option = std::move(option)] {
      return Map(source, targetType, option);
    });
  }
  template <class TTarget, class TSource>
  static Task<TTarget> MapAsync(TSource source, MapperOption option = {}) {
    return EasyTask::Run(
        [source = std::move(source), option = std::move(option)] { return Map<TTarget>(source, option); });
  }
  template <class TTarget, class TSource>
  static Task<std::vector<TTarget>> MapListAsync(std::vector<TSource> list, MapperOption option = {}) {
    return EasyTask::Run(
        [list = std::move(list), option = std::move(option)] { return MapList<TTarget>(list, option); });
  }

  enum class Outcome { Mapped, Null, Itself };

  /// The untyped core: copies from `source`, an object of `sourceType`, into `target`, an object of
  /// `targetType`. A shared_ptr or optional on either side is looked through; an empty one as the
  /// target is given a new object. Null when the source holds nothing, Itself (nothing copied)
  /// for a number, an enumeration or a string.
  static Outcome MapInto(const TypeInfo& sourceType, const void* source, const TypeInfo& targetType,
                         void* target, const MapperOption& option);

 private:
  template <class T>
  struct IsShared : std::false_type {};
  template <class U>
  struct IsShared<std::shared_ptr<U>> : std::true_type {};

  template <class T>
  static T New() {
    if constexpr (IsShared<T>::value) {
      return std::make_shared<typename T::element_type>();
    } else {
      return T{};
    }
  }

  static std::string ItselfCastText(const TypeInfo& source, const TypeInfo& target);
};

}  // namespace Corvane
