#pragma once

#include <atomic>
#include <cstdint>

#include <corvane/core/DisposableObject.h>
#include <corvane/core/plugins/IPlugin.h>

namespace Corvane {

/// Base of the plugins: an order (0 at creation) and disposal. Dispose may come from any thread,
/// also while the plugin's handlers run.
class PluginBase : public DisposableObject, public virtual IPlugin {
 public:
  int32_t Order() const override { return m_order.load(std::memory_order_relaxed); }
  void SetOrder(int32_t order) override { m_order.store(order, std::memory_order_relaxed); }
  void Dispose() override { DisposableObject::Dispose(); }

 protected:
  using DisposableObject::Dispose;

 private:
  std::atomic<int32_t> m_order{0};
};

}  // namespace Corvane
