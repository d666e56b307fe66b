#pragma once

#include <atomic>
#include <memory>

namespace Corvane {

/// Base of objects with an explicit end of life. Dispose() runs Dispose(true) at every call, so an
/// override that must act once tests DisposedValue() (or its own flag) first. Dispose() is callable
/// from any thread; the destructor of a derived class releases what it owns, it never calls Dispose.
class DisposableObject {
 public:
  DisposableObject() = default;
  DisposableObject(const DisposableObject&) = delete;
  DisposableObject& operator=(const DisposableObject&) = delete;
  virtual ~DisposableObject() = default;

  virtual void Dispose() { Dispose(true); }
  bool DisposedValue() const noexcept { return m_disposedValue.load(std::memory_order_acquire); }

 protected:
  /// Overrides release their resources, then call the base form, which sets the flag.
  virtual void Dispose(bool /*disposing*/) { m_disposedValue.store(true, std::memory_order_release); }

 private:
  std::atomic<bool> m_disposedValue{false};
};

/// Disposes `disposable` unless it is null, swallowing whatever its Dispose throws. Release paths
/// of the framework go through it.
template <class T>
void SafeDispose(T* disposable) noexcept {
  if (disposable == nullptr) return;
  try {
    disposable->Dispose();
  } catch (...) {
    // Releasing never fails the caller.
  }
}

template <class T>
void SafeDispose(const std::shared_ptr<T>& disposable) noexcept {
  SafeDispose(disposable.get());
}

}  // namespace Corvane
