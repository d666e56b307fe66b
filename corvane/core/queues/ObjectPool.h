#pragma once

#include <concepts>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <corvane/core/DisposableObject.h>
#include <corvane/core/Exceptions.h>

namespace Corvane {

/// An object that an ObjectPool hands out and takes back.
class IPoolObject {
 public:
  virtual ~IPoolObject() = default;
  /// True when the pool has just created the object, false when it was reused.
  virtual bool NewCreate() const = 0;
  virtual void SetNewCreate(bool newCreate) = 0;
  /// Called once, on a newly created object.
  virtual void Create() = 0;
  /// Called when a free object is handed out again.
  virtual void Recreate() = 0;
  /// Called when the object is given back.
  virtual void Destroy() = 0;
};

class IObjectPool : public DisposableObject {
 public:
  /// The free objects the pool holds.
  virtual int32_t FreeSize() const = 0;
  /// Drops every free object.
  virtual void Clear() = 0;
};

/// Keeps up to Capacity given-back objects for reuse (a pool built without a capacity keeps none).
/// The pool's hooks on the objects run on the calling thread, outside the pool's lock. Safe to use
/// from any thread.
template <class T>
requires std::derived_from<T, IPoolObject> && std::default_initializable<T>
class ObjectPool : public IObjectPool {
 public:
  ObjectPool() = default;
  explicit ObjectPool(int32_t capacity) : m_capacity(capacity) {}

  /// A free object (Recreate called, NewCreate false) or, when none is free and AutoCreate is set, a
  /// new one (Create called, NewCreate true); otherwise null. Never blocks.
  std::shared_ptr<T> GetObject() {
    if (auto object = TakeFree()) {
      object->Recreate();
      object->SetNewCreate(false);
      return object;
    }
    if (!AutoCreate()) return nullptr;
    auto object = std::make_shared<T>();
    object->Create();
    object->SetNewCreate(true);
    return object;
  }

  /// Gives an object back: calls its Destroy, then keeps it while fewer than Capacity are free.
  void DestroyObject(std::shared_ptr<T> object) {
    if (!object) throw ArgumentNullException("t");
    object->Destroy();
    std::lock_guard lock(m_mutex);
    if (static_cast<int64_t>(m_free.size()) < m_capacity) m_free.push_back(std::move(object));
  }

  /// Takes every free object out of the pool, in the order they were given back.
  std::vector<std::shared_ptr<T>> GetAllObject() {
    std::deque<std::shared_ptr<T>> taken;
    {
      std::lock_guard lock(m_mutex);
      taken.swap(m_free);
    }
    return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
  }

  /// The next free object, left in the pool; null when none is free.
  std::shared_ptr<T> PreviewGetObject() const {
    std::lock_guard lock(m_mutex);
    return m_free.empty() ? nullptr : m_free.front();
  }

  void Clear() override { GetAllObject(); }

  int32_t FreeSize() const override {
    std::lock_guard lock(m_mutex);
    return static_cast<int32_t>(m_free.size());
  }
  bool AutoCreate() const {
    std::lock_guard lock(m_mutex);
    return m_autoCreate;
  }
  void SetAutoCreate(bool autoCreate) {
    std::lock_guard lock(m_mutex);
    m_autoCreate = autoCreate;
  }
  /// The most free objects kept.
  int32_t Capacity() const {
    std::lock_guard lock(m_mutex);
    return m_capacity;
  }
  void SetCapacity(int32_t capacity) {
    std::lock_guard lock(m_mutex);
    m_capacity = capacity;
  }

  using IObjectPool::Dispose;

 protected:
  void Dispose(bool disposing) override {
    Clear();
    IObjectPool::Dispose(disposing);
  }

 private:
  std::shared_ptr<T> TakeFree() {
    std::lock_guard lock(m_mutex);
    if (m_free.empty()) return nullptr;
    auto object = std::move(m_free.front());
    m_free.pop_front();
    return object;
  }

  mutable std::mutex m_mutex;
  std::deque<std::shared_ptr<T>> m_free;
  bool m_autoCreate = true;
  int32_t m_capacity = 0;
};

}  // namespace Corvane
