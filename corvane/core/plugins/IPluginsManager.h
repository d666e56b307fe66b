#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include <corvane/core/Task.h>
#include <corvane/core/TypeBuilder.h>
#include <corvane/core/container/IContainer.h>
#include <corvane/core/plugins/CorvaneEventArgs.h>
#include <corvane/core/plugins/IPlugin.h>
#include <corvane/core/reflection/TypeName.h>

namespace Corvane {

/// The plugins of one component, kept in descending Order, and the raising of their events.
/// Safe to use from any thread: events may be raised while plugins are added or removed.
class IPluginsManager {
 public:
  using PluginList = std::vector<std::shared_ptr<IPlugin>>;

  virtual ~IPluginsManager() = default;

  /// False makes every Raise return false without calling anything.
  virtual bool Enable() const = 0;
  virtual void SetEnable(bool enable) = 0;
  virtual std::shared_ptr<IContainer> Container() const = 0;

  /// Adds the plugin and registers it in the container under its dynamic type, without the
  /// container owning it: a removed plugin resolves to null once its last holder lets go.
  /// ArgumentNullException for null; InvalidOperationException "插件{0}不能重复使用。" for a second
  /// plugin of a class marked SingletonPluginAttribute, {0} being TypeDisplayName<TPlugin>() (the
  /// unqualified class name when the plugin is passed as one of its bases).
  template <class TPlugin>
  void Add(std::shared_ptr<TPlugin> plugin) {
    static_assert(std::is_base_of_v<IPlugin, TPlugin>, "a plugin derives from IPlugin");
    AddPlugin(std::move(plugin), AddedType{&typeid(TPlugin), &TypeDisplayName<TPlugin>});
  }
  void Add(std::nullptr_t) { AddPlugin(nullptr, {}); }
  /// Throws what Add would throw for another TPlugin because one is held already (TPlugin being
  /// marked SingletonPluginAttribute), so that a caller can refuse it before building it.
  template <class TPlugin>
  void CheckAddable() const {
    if constexpr (std::is_base_of_v<SingletonPluginAttribute, TPlugin>) {
      RefuseSecondSingleton(*Plugins(), typeid(TPlugin),
                            AddedType{&typeid(TPlugin), &TypeDisplayName<TPlugin>});
    }
  }
  /// Removes this plugin (its first entry) and disposes it; an unknown plugin changes nothing.
  virtual void Remove(const std::shared_ptr<IPlugin>& plugin) = 0;
  /// Removes and disposes every plugin whose dynamic type is exactly `type`.
  virtual void Remove(std::type_index type) = 0;
  /// Removes and disposes every plugin; the manager stays usable.
  virtual void Clear() = 0;
  /// The plugins in raising order, as they are now; later changes leave this list as it is.
  virtual std::shared_ptr<const PluginList> Plugins() const = 0;

  /// Calls `handler` on each plugin implementing its interface, highest Order first, until one
  /// sets `e.Handled`. After each handler, `twin` (the handler's ...Async twin) is called on this
  /// same thread and its task is not awaited; it runs also when the handler threw or handled.
  /// Failures of handlers and twins are logged through the container's ILog and never reach the
  /// caller. Returns `e.Handled` at the end: true when a plugin handled the event, the last one
  /// included. The plugins are those of the moment the call starts.
  ///   manager.Raise(&ITcpPlugin::OnConnecting, &ITcpPlugin::OnConnectingAsync, client, e);
  template <class Handler, class Twin, class Sender, class Args>
  bool Raise(Handler handler, Twin twin, Sender&& sender, Args& e) {
    CheckTwin<Handler, Twin>();
    return RaiseEach<Handler>(e, [&](auto& plugin) {
      ReportFailures([&] { (plugin.*handler)(sender, e); });
      ReportFailures([&] { (void)(plugin.*twin)(sender, e); });
    });
  }
  /// The same for a handler without a twin.
  template <class Handler, class Sender, class Args>
  bool Raise(Handler handler, Sender&& sender, Args& e) {
    return RaiseEach<Handler>(e,
                              [&](auto& plugin) { ReportFailures([&] { (plugin.*handler)(sender, e); }); });
  }

 protected:
  /// The type a plugin was added as, which names it in messages.
  struct AddedType {
    const std::type_info* Type = nullptr;
    std::string (*Name)() = nullptr;
  };
  /// Add, for a plugin passed as an AddedType.
  virtual void AddPlugin(std::shared_ptr<IPlugin> plugin, AddedType type) = 0;
  /// InvalidOperationException "插件{0}不能重复使用。" when `plugins` holds one of exactly `type`,
  /// a class marked SingletonPluginAttribute that was added as `added`.
  static void RefuseSecondSingleton(const PluginList& plugins, std::type_index type, AddedType added);
  /// Logs a failure of a handler; never throws.
  virtual void OnHandlerFailed(std::exception_ptr error) noexcept = 0;

 private:
  template <class Handler>
  static void CheckHandler() {
    using Sig = detail::Signature<Handler>;
    static_assert(!Sig::kStatic, "插件的事件方法必须是插件接口的成员函数");
    static_assert(std::is_base_of_v<IPlugin, typename Sig::Class>, "插件接口必须派生自IPlugin");
    static_assert(Sig::kArity == 2, "插件的事件方法必须有两个参数：发送者和事件数据");
    if constexpr (Sig::kArity == 2) {
      using E = std::tuple_element_t<1, typename Sig::Args>;
      static_assert(
          std::is_lvalue_reference_v<E> && std::is_base_of_v<CorvaneEventArgs, std::remove_cvref_t<E>>,
          "插件的事件数据必须派生自CorvaneEventArgs");
    }
  }

  template <class Handler, class Twin>
  static void CheckTwin() {
    using Sig = detail::Signature<Handler>;
    using TwinSig = detail::Signature<Twin>;
    static_assert(std::is_same_v<typename Sig::Class, typename TwinSig::Class> &&
                      std::is_same_v<typename Sig::Args, typename TwinSig::Args>,
                  "异步接口方法不符合设定");
    static_assert(std::is_same_v<typename TwinSig::Return, Task<void>>, "异步接口方法返回值必须为Task。");
  }

  template <class F>
  void ReportFailures(F&& call) noexcept {
    try {
      call();
    } catch (...) {
      OnHandlerFailed(std::current_exception());
    }
  }

  template <class Handler, class Args, class Call>
  bool RaiseEach(Args& e, Call&& call) {
    CheckHandler<Handler>();
    using TPlugin = typename detail::Signature<Handler>::Class;
    if (!Enable()) return false;
    const std::shared_ptr<const PluginList> plugins = Plugins();
    for (const auto& plugin : *plugins) {
      if (e.Handled) break;
      if (auto* target = dynamic_cast<TPlugin*>(plugin.get())) call(*target);
    }
    return e.Handled;
  }
};

}  // namespace Corvane
