#pragma once
// A weak reference to an object or a component: slot index + generation.
// `get()` gives null once the target has been destroyed (at the end of the frame
// its Destroy was called in). This is how game code asks "is it still there?".
//
// \threadsafety main thread only.

#include <type_traits>

#include "engine/core/Registry.h"

namespace plumora {

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  // Takes the target's registry id. A null pointer gives an empty handle.
  Handle(T* target) {
    if (target) id_ = target->registryId();
  }
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Handle(const Handle<U>& other) : id_(other.id()) {}

  T* get() const {
    if constexpr (std::is_base_of_v<Object, T>) {
      return static_cast<T*>(Registry::GetObject(id_));
    } else {
      return static_cast<T*>(Registry::GetComponent(id_));
    }
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  Registry::Id id() const { return id_; }
  void reset() { id_ = {}; }

  friend bool operator==(const Handle& a, const Handle& b) { return a.id_ == b.id_; }
  friend bool operator==(const Handle& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  Registry::Id id_{};
};

}  // namespace plumora
