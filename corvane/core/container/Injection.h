#pragma once
// How the container builds a class. A class that needs more than its default constructor
// declares it with one static function, which runs once per process:
//
//   class Reporter {
//    public:
//     Reporter(std::shared_ptr<ILog> log, std::weak_ptr<IPluginsManager> manager, int32_t port);
//     void SetStore(std::shared_ptr<Store> store);
//     static void Inject(InjectionBuilder<Reporter>& inject) {
//       inject.Constructor<std::shared_ptr<ILog>, std::weak_ptr<IPluginsManager>, int32_t>().Default(2, 80);
//       inject.Property(&Reporter::SetStore, DependencyParamterInjectAttribute(true));
//     }
//   };
//
// A class without an Inject of its own takes its base's: the property and method injections and
// the options given With(). Not the base's constructor, which builds a base: such a class is built
// by its default constructor, unless it declares an Inject of its own (which then replaces the
// base's whole declaration).
//
// A parameter receives, in this order: the explicit argument at its position; for a
// std::shared_ptr<X> or std::weak_ptr<X>, the container's X (with the key and options of its
// DependencyParamterInjectAttribute); for anything else, its declared default or its zero value.
// An object that keeps its container or plugin manager takes it as a std::weak_ptr, since the
// container owns the object. Constructors run with no container lock held.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <corvane/core/Attribute.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/TypeBuilder.h>
#include <corvane/core/container/IContainer.h>

namespace Corvane {

/// Which injections run when the container builds a class.
enum class DependencyType : int32_t { Constructor = 1, Property = 2, Method = 4 };

constexpr DependencyType operator|(DependencyType a, DependencyType b) {
  return static_cast<DependencyType>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr bool HasFlag(DependencyType mask, DependencyType flag) {
  return (static_cast<int32_t>(mask) & static_cast<int32_t>(flag)) != 0;
}

/// On a constructor: its fixed arguments, used when the caller gives none. On a method: its
/// fixed arguments. On a class: ResolveNullIfNoRegistered makes an unregistered request for the
/// class resolve to null.
struct DependencyInjectAttribute : Attribute {
  DependencyInjectAttribute() = default;
  explicit DependencyInjectAttribute(ConstructorArguments ps) : Ps(std::move(ps)) {}
  explicit DependencyInjectAttribute(bool resolveNullIfNoRegistered)
      : ResolveNullIfNoRegistered(resolveNullIfNoRegistered) {}

  ConstructorArguments Ps;
  bool ResolveNullIfNoRegistered = false;
};

/// On a parameter or property: the registration key to resolve, and whether an unregistered
/// (type, key) gives null instead of being resolved.
struct DependencyParamterInjectAttribute : DependencyInjectAttribute {
  DependencyParamterInjectAttribute() = default;
  explicit DependencyParamterInjectAttribute(bool resolveNullIfNoRegistered)
      : DependencyInjectAttribute(resolveNullIfNoRegistered) {}
  explicit DependencyParamterInjectAttribute(std::string key, ConstructorArguments ps = {})
      : DependencyInjectAttribute(std::move(ps)), Key(std::move(key)) {}
  // A text literal is a key, not a bool.
  explicit DependencyParamterInjectAttribute(const char* key, ConstructorArguments ps = {})
      : DependencyParamterInjectAttribute(std::string(key), std::move(ps)) {}

  std::string Key;
};

/// On a class: only the injections whose flag is set run. Without it, all three run.
struct DependencyTypeAttribute : Attribute {
  explicit DependencyTypeAttribute(DependencyType type) : Type(type) {}
  DependencyType Type;
};

template <class T>
class InjectionBuilder;

namespace detail {

template <class T>
struct InjectionPlan {
  using Step = std::function<void(T& object, IContainer& container)>;
  using ConstructFn =
      std::function<std::shared_ptr<T>(IContainer&, const ConstructorArguments&, bool resolve)>;

  DependencyType Injections = DependencyType::Constructor | DependencyType::Property | DependencyType::Method;
  bool ResolveNullIfNoRegistered = false;
  ConstructFn Construct;  // empty: the default constructor
  std::vector<Step> Properties;
  std::vector<Step> Methods;
};

struct ParameterRule {
  std::optional<DependencyParamterInjectAttribute> Inject;
  std::any Default;
};

struct ConstructorRules {
  std::vector<ParameterRule> Parameters;
  ConstructorArguments Fixed;
};

template <class P>
struct ServicePointer : std::false_type {};
template <class X>
struct ServicePointer<std::shared_ptr<X>> : std::true_type {
  using Element = std::remove_cv_t<X>;
};
template <class X>
struct ServicePointer<std::weak_ptr<X>> : std::true_type {
  using Element = std::remove_cv_t<X>;
};

std::string ArgumentTypeText(size_t index);
std::string NoConstructorText(const ServiceType& type);

template <class D>
D ArgumentAs(const std::any& argument, size_t index) {
  if (!argument.has_value()) return D();
  if (const D* held = std::any_cast<D>(&argument)) return *held;
  if constexpr (std::is_same_v<D, std::string>) {
    if (const auto* text = std::any_cast<const char*>(&argument)) return std::string(*text);
  }
  if constexpr (ServicePointer<D>::value) {
    if (std::any_cast<std::nullptr_t>(&argument)) return D();
    using X = typename ServicePointer<D>::Element;
    if (const auto* strong = std::any_cast<std::shared_ptr<X>>(&argument)) return D(*strong);
  }
  throw InvalidCastException(ArgumentTypeText(index));
}

template <class D>
D ResolveService(IContainer& container, const DependencyParamterInjectAttribute* inject) {
  using X = typename ServicePointer<D>::Element;
  const ServiceType type = ServiceType::Of<X>();
  const std::string key = inject ? inject->Key : std::string();
  if (inject && inject->ResolveNullIfNoRegistered && !container.IsRegistered(type, key)) return D();
  const ConstructorArguments none;
  return D(std::static_pointer_cast<X>(container.Resolve(type, inject ? inject->Ps : none, key)));
}

template <class P>
std::decay_t<P> BindParameter(IContainer& container, const ConstructorArguments& ps, size_t index,
                              const ParameterRule* rule) {
  using D = std::decay_t<P>;
  if (index < ps.size()) return ArgumentAs<D>(ps[index], index);
  if constexpr (ServicePointer<D>::value) {
    return ResolveService<D>(container, rule && rule->Inject ? &*rule->Inject : nullptr);
  } else {
    if (rule && rule->Default.has_value()) return ArgumentAs<D>(rule->Default, index);
    return D();
  }
}

template <class... P, size_t... I>
std::tuple<std::decay_t<P>...> BindParameters(IContainer& container, const ConstructorArguments& ps,
                                              const std::vector<ParameterRule>* rules,
                                              std::index_sequence<I...>) {
  // Braces bind left to right, so dependencies resolve in parameter order.
  return std::tuple<std::decay_t<P>...>{
      BindParameter<P>(container, ps, I, rules ? &(*rules)[I] : nullptr)...};
}

template <class Args>
struct BindArgs;
template <class... P>
struct BindArgs<std::tuple<P...>> {
  static std::tuple<std::decay_t<P>...> Bind(IContainer& container, const ConstructorArguments& ps) {
    return BindParameters<P...>(container, ps, nullptr, std::index_sequence_for<P...>());
  }
};

template <class T>
concept HasInjection = requires(InjectionBuilder<T>& builder) {
  T::Inject(builder);
};

/// The class whose builder an Inject function takes.
template <class F>
struct InjectedClass {};
template <class B>
struct InjectedClass<void (*)(InjectionBuilder<B>&)> {
  using Type = B;
};
template <class B>
struct InjectedClass<void (*)(InjectionBuilder<B>&) noexcept> {
  using Type = B;
};

/// A class that finds a base's Inject by name and has none of its own.
template <class T>
concept InheritsInjection = !HasInjection<T> && requires {
  typename InjectedClass<decltype(&T::Inject)>::Type;
}
&&std::is_convertible_v<T*, typename InjectedClass<decltype(&T::Inject)>::Type*>;

template <class T>
const InjectionPlan<T>& PlanOf();

/// Options of the chosen constructor's parameters.
class ConstructorHandle {
 public:
  explicit ConstructorHandle(std::shared_ptr<ConstructorRules> rules) : m_rules(std::move(rules)) {}
  ConstructorHandle& Parameter(size_t index, DependencyParamterInjectAttribute inject) {
    Rule(index).Inject = std::move(inject);
    return *this;
  }
  /// The value a parameter without an explicit argument receives (for values, not services).
  ConstructorHandle& Default(size_t index, std::any value) {
    Rule(index).Default = std::move(value);
    return *this;
  }

 private:
  ParameterRule& Rule(size_t index) {
    if (index >= m_rules->Parameters.size()) throw ArgumentOutOfRangeException("参数索引超出范围。", "index");
    return m_rules->Parameters[index];
  }
  std::shared_ptr<ConstructorRules> m_rules;
};

}  // namespace detail

/// Declares how the container builds a T; see the top of this file. The calls return the
/// builder, or a handle to the constructor just chosen.
template <class T>
class InjectionBuilder {
 public:
  explicit InjectionBuilder(detail::InjectionPlan<T>& plan) : m_plan(plan) {}

  /// Options of the chosen constructor's parameters.
  using ConstructorHandle = detail::ConstructorHandle;

  /// The constructor the container calls, named by its parameter types.
  template <class... P>
  ConstructorHandle Constructor(DependencyInjectAttribute inject = {}) {
    static_assert(std::is_constructible_v<T, P...>, "T has no public constructor taking these parameters");
    static_assert((std::is_default_constructible_v<std::decay_t<P>> && ...),
                  "every injected parameter needs an empty value");
    auto rules = std::make_shared<detail::ConstructorRules>();
    rules->Parameters.resize(sizeof...(P));
    rules->Fixed = std::move(inject.Ps);
    m_plan.Construct = [rules](IContainer& container, const ConstructorArguments& ps,
                               bool resolve) -> std::shared_ptr<T> {
      if (!resolve) return std::make_shared<T>(std::decay_t<P>()...);
      auto args = detail::BindParameters<P...>(container, ps.empty() ? rules->Fixed : ps, &rules->Parameters,
                                               std::index_sequence_for<P...>());
      return std::apply([](auto&&... bound) { return std::make_shared<T>(std::move(bound)...); },
                        std::move(args));
    };
    return ConstructorHandle(rules);
  }

  /// A setter that receives its value once the object is built.
  template <class V, class C>
  requires std::is_base_of_v<C, T> InjectionBuilder& Property(void (C::*setter)(V),
                                                              DependencyParamterInjectAttribute inject = {}) {
    detail::ParameterRule rule{std::move(inject), {}};
    m_plan.Properties.push_back([setter, rule](T& object, IContainer& container) {
      (object.*setter)(detail::BindParameter<V>(container, {}, 0, &rule));
    });
    return *this;
  }
  /// A public field that receives its value once the object is built.
  template <class V, class C>
  requires(std::is_base_of_v<C, T> &&
           !std::is_function_v<V>) InjectionBuilder& Property(V C::*field,
                                                              DependencyParamterInjectAttribute inject = {}) {
    detail::ParameterRule rule{std::move(inject), {}};
    m_plan.Properties.push_back([field, rule](T& object, IContainer& container) {
      object.*field = detail::BindParameter<V>(container, {}, 0, &rule);
    });
    return *this;
  }

  /// A member or static function called once after the properties, its parameters bound like a
  /// constructor's, with `inject.Ps` as the explicit arguments.
  template <class F>
  InjectionBuilder& Method(F method, DependencyInjectAttribute inject = {}) {
    using Sig = detail::Signature<F>;
    m_plan.Methods.push_back([method, ps = std::move(inject.Ps)](T& object, IContainer& container) {
      auto args = detail::BindArgs<typename Sig::Args>::Bind(container, ps);
      if constexpr (Sig::kStatic) {
        std::apply(method, std::move(args));
      } else {
        std::apply([&](auto&&... bound) { (object.*method)(std::move(bound)...); }, std::move(args));
      }
    });
    return *this;
  }

  InjectionBuilder& With(const DependencyTypeAttribute& type) {
    m_plan.Injections = type.Type;
    return *this;
  }
  InjectionBuilder& With(const DependencyInjectAttribute& inject) {
    m_plan.ResolveNullIfNoRegistered = inject.ResolveNullIfNoRegistered;
    return *this;
  }

 private:
  detail::InjectionPlan<T>& m_plan;
};

namespace detail {

/// Takes over what a base's plan does to a T, all but its constructor.
template <class T, class B>
void Inherit(InjectionPlan<T>& plan, const InjectionPlan<B>& base) {
  plan.Injections = base.Injections;
  plan.ResolveNullIfNoRegistered = base.ResolveNullIfNoRegistered;
  auto adopt = [](const std::vector<typename InjectionPlan<B>::Step>& steps, auto& into) {
    for (const auto& step : steps)
      into.push_back([step](T& object, IContainer& container) { step(object, container); });
  };
  adopt(base.Properties, plan.Properties);
  adopt(base.Methods, plan.Methods);
}

template <class T>
const InjectionPlan<T>& PlanOf() {
  static const InjectionPlan<T>* const plan = [] {
    auto made = std::make_unique<InjectionPlan<T>>();
    if constexpr (HasInjection<T>) {
      InjectionBuilder<T> builder(*made);
      T::Inject(builder);
    } else if constexpr (InheritsInjection<T>) {
      Inherit(*made, PlanOf<typename InjectedClass<decltype(&T::Inject)>::Type>());
    }
    return made.release();  // Plans live for the process.
  }();
  return *plan;
}

/// Builds a T and runs its injections.
template <class T>
std::shared_ptr<T> Construct(IContainer& container, const ConstructorArguments& ps) {
  const InjectionPlan<T>& plan = PlanOf<T>();
  std::shared_ptr<T> object;
  if (plan.Construct) {
    object = plan.Construct(container, ps, HasFlag(plan.Injections, DependencyType::Constructor));
  } else if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    object = std::make_shared<T>();
  } else {
    throw CorvaneException(NoConstructorText(ServiceType::Of<T>()));
  }
  if (HasFlag(plan.Injections, DependencyType::Property)) {
    for (const auto& inject : plan.Properties) inject(*object, container);
  }
  if (HasFlag(plan.Injections, DependencyType::Method)) {
    for (const auto& inject : plan.Methods) inject(*object, container);
  }
  return object;
}

template <class T>
std::shared_ptr<void> CreateUnregistered(IContainer& container, const ConstructorArguments& ps) {
  if constexpr (!std::is_class_v<T> || std::is_abstract_v<T> || std::is_same_v<T, std::string>) {
    return nullptr;
  } else {
    if (PlanOf<T>().ResolveNullIfNoRegistered) return nullptr;
    return Construct<T>(container, ps);
  }
}

template <class TFrom, class TTo>
std::shared_ptr<void> CreateRegistered(IContainer& container, const ConstructorArguments& ps) {
  return std::shared_ptr<TFrom>(Construct<TTo>(container, ps));
}

template <class T>
std::string DescribedName() {
  if constexpr (HasDescription<T>) {
    return TypeOf<T>().FullName();
  } else {
    return CompilerTypeName(typeid(T));
  }
}

}  // namespace detail
}  // namespace Corvane
